// The peer framework's side of the side-by-side benchmark: one relay room type, at most 8 players a
// room; a state or a call from one player goes to the room's others, as the room service relays them.
//
//   node colyseus_server.js PORT      (PORT 0 picks a free one; prints "listening on 127.0.0.1:PORT")
'use strict';
const { Server, Room } = require('@colyseus/core');
const { WebSocketTransport } = require('@colyseus/ws-transport');

class RelayRoom extends Room {
  onCreate() {
    this.maxClients = 8;
    this.onMessage('s', (client, message) => this.broadcast('s', message, { except: client }));
    this.onMessage('c', (client, message) => this.broadcast('c', message, { except: client }));
  }
}

async function main() {
  const transport = new WebSocketTransport();
  const server = new Server({ transport, greet: false });
  server.define('relay', RelayRoom);
  await server.listen(Number(process.argv[2] || 0), '127.0.0.1');
  const address = transport.server.address();
  console.log(`listening on 127.0.0.1:${address.port}`);
  const stop = () => server.gracefullyShutdown(false).then(() => process.exit(0));
  process.on('SIGTERM', stop);
  process.on('SIGINT', stop);
}

main().catch((e) => {
  console.error(e);
  process.exit(1);
});
