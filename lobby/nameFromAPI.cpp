/*
 * Both writers replace the whole engine-held string, so whichever ran last decides the name.
 */
#include "lobby/nameFromAPI.h"

void nameFromAPI::reflect(quelmo::TypeBuilder<nameFromAPI>& t) { t.op("sendfirst", &nameFromAPI::sendfirst); }

void nameFromAPI::onCreate() { mefirstname(engine()) = "Player " + std::to_string(engine().randomInt(0, 499)); }

void nameFromAPI::sendfirst(std::string param) { mefirstname(engine()) = std::move(param); }
