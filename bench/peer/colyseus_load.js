// The load of the side-by-side benchmark against the peer framework's relay room: R rooms of 8
// players, each streaming a 28-byte state 10 times a second and one reliable call a second to its room.
// Players are spread over worker processes, a room's players in one worker, so a latency is measured on
// one clock: from the state's send to its arrival at each other player of the room.
//
//   node colyseus_load.js --port P --rooms R --seconds S --server-pid PID [--workers W (default 8)]
//
// Prints, after the measured seconds (a warm-up of 3 s comes first):
//   peer-load: players=N lost=N dup=N p99_ms=X server_cpu=X server_rss_mb=X states_per_s=X
// server_cpu is the server process's CPU time over the measured seconds, in percent of one core.
'use strict';
const { fork } = require('child_process');
const fs = require('fs');

const kPlayers = 8;
const kWarmupMs = 3000;

function arg(name, fallback) {
  const i = process.argv.indexOf('--' + name);
  return i >= 0 ? Number(process.argv[i + 1]) : fallback;
}

function cpuSeconds(pid) {
  const fields = fs.readFileSync(`/proc/${pid}/stat`, 'utf8').split(') ')[1].split(' ');
  const ticks = Number(fields[11]) + Number(fields[12]);  // utime, stime
  return ticks / 100;  // USER_HZ
}

function peakRssMiB(pid) {
  const m = /VmHWM:\s+(\d+) kB/.exec(fs.readFileSync(`/proc/${pid}/status`, 'utf8'));
  return m ? Number(m[1]) / 1024 : -1;
}

async function worker() {
  const { Client } = require('colyseus.js');
  const { port, rooms, measureFrom, measureTo, stopAt } = JSON.parse(process.argv[3]);
  const client = new Client(`ws://127.0.0.1:${port}`);
  const latencies = [];
  let lost = 0, dup = 0, joined = 0, sentMeasured = 0;
  const players = [];
  // The matchmaker's HTTP requests may be dropped while hundreds of players join at once: a few tries.
  const tried = async (join) => {
    for (let attempt = 1; ; ++attempt) {
      try {
        return await join();
      } catch (e) {
        if (attempt >= 5) throw e;
        await new Promise((r) => setTimeout(r, 100 * attempt));
      }
    }
  };
  for (let r = 0; r < rooms; ++r) {
    const first = await tried(() => client.create('relay'));
    const members = [first];
    for (let p = 1; p < kPlayers; ++p) members.push(await tried(() => client.joinById(first.roomId)));
    members.forEach((room, index) => {
      const player = { room, index, calls: 0, seen: new Map() };
      // Bytes 0..8: the send time on this worker's clock; byte 8: sent inside the measured seconds.
      room.onMessage('s', (bytes) => {
        const now = performance.now();
        const view = Buffer.from(bytes.buffer ?? bytes, bytes.byteOffset ?? 0, 28);
        if (view[8] === 1) latencies.push(now - view.readDoubleLE(0));
      });
      room.onMessage('c', (m) => {
        const key = m.from;
        const last = player.seen.get(key) ?? -1;
        if (m.seq <= last) ++dup;
        else lost += m.seq - last - 1;
        player.seen.set(key, Math.max(last, m.seq));
      });
      players.push(player);
      ++joined;
    });
  }
  process.send({ joined });
  const state = Buffer.alloc(28);
  // Each player streams at 10 a second, spread over the 100 ms, and calls once a second.
  players.forEach((player, i) => {
    const offset = (i * 37) % 100;
    setTimeout(() => {
      player.stream = setInterval(() => {
        const b = Buffer.from(state);
        const wall = Date.now();
        b.writeDoubleLE(performance.now(), 0);
        b[8] = wall >= measureFrom && wall < measureTo ? 1 : 0;
        sentMeasured += b[8];
        player.room.send('s', b);
      }, 100);
      player.call = setInterval(() => player.room.send('c', { from: player.index, seq: player.calls++ }), 1000);
    }, offset);
  });
  setTimeout(async () => {
    for (const p of players) {
      clearInterval(p.stream);
      clearInterval(p.call);
    }
    await new Promise((r) => setTimeout(r, 1500));  // the last calls arrive
    for (const p of players) p.room.leave();
    process.send({ latencies, lost, dup, sentMeasured });
    setTimeout(() => process.exit(0), 200);
  }, stopAt - Date.now());
}

async function main() {
  const port = arg('port', 0), rooms = arg('rooms', 125), seconds = arg('seconds', 30);
  const serverPid = arg('server-pid', 0), workers = Math.max(1, Math.min(arg('workers', 8), rooms));
  const start = Date.now() + 3000 + rooms * 60;  // joining first
  const measureFrom = start + kWarmupMs, measureTo = measureFrom + seconds * 1000;
  const children = [];
  for (let w = 0; w < workers; ++w) {
    const share = Math.floor(rooms / workers) + (w < rooms % workers ? 1 : 0);
    const job = { port, rooms: share, measureFrom, measureTo, stopAt: measureTo };
    children.push(fork(__filename, ['worker', JSON.stringify(job)]));
  }
  let cpuAtStart = 0;
  setTimeout(() => { cpuAtStart = cpuSeconds(serverPid); }, measureFrom - Date.now());
  let cpuAtEnd = 0, rss = 0;
  setTimeout(() => { cpuAtEnd = cpuSeconds(serverPid); rss = peakRssMiB(serverPid); }, measureTo - Date.now());
  const results = await Promise.all(children.map((c) => new Promise((resolve) => {
    let joined = 0;
    c.on('message', (m) => {
      if (m.joined !== undefined) joined = m.joined;
      else resolve({ ...m, joined });
    });
    c.on('exit', () => resolve({ latencies: [], lost: 0, dup: 0, sentMeasured: 0, joined }));
  })));
  const all = results.flatMap((r) => r.latencies).sort((a, b) => a - b);
  const p99 = all.length ? all[Math.min(all.length - 1, Math.floor(all.length * 0.99))] : -1;
  const players = results.reduce((n, r) => n + r.joined, 0);
  const lost = results.reduce((n, r) => n + r.lost, 0), dup = results.reduce((n, r) => n + r.dup, 0);
  const cpu = (100 * (cpuAtEnd - cpuAtStart)) / seconds;
  // The states actually sent a second: below 10 a player, the load generator could not keep up.
  const rate = results.reduce((n, r) => n + (r.sentMeasured || 0), 0) / seconds;
  console.log(`peer-load: players=${players} lost=${lost} dup=${dup} p99_ms=${p99.toFixed(2)} ` +
              `server_cpu=${cpu.toFixed(1)} server_rss_mb=${rss.toFixed(1)} states_per_s=${rate.toFixed(0)}`);
  process.exit(players === rooms * kPlayers && lost === 0 && dup === 0 ? 0 : 1);
}

if (process.argv[2] === 'worker') worker().catch((e) => { console.error(e); process.exit(1); });
else main().catch((e) => { console.error(e); process.exit(1); });
