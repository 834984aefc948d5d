// What the conversation layer and its clients agree on: where each running
// program listens (a socket named by its process id in the user's private
// runtime directory), the line bound, and the fields of the JSON lines.
// Each line is one object: a client sends {"op": ..., ...}, the program
// answers {"ok": true, "data": ...} or {"ok": false, "error": ...}.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace vdde {

// The operations a client sends.
inline constexpr const char kInitiate[] = "initiate";
inline constexpr const char kRequest[] = "request";
inline constexpr const char kPoke[] = "poke";
inline constexpr const char kExecute[] = "execute";
inline constexpr const char kAdvise[] = "advise";
inline constexpr const char kUnadvise[] = "unadvise";
inline constexpr const char kTerminate[] = "terminate";

// Formats of poked data: text, or a picture as base64 PNG.
inline constexpr const char kText[] = "text";
inline constexpr const char kPng[] = "png";

// The reasons of a refusal.
inline constexpr const char kRefused[] = "refused";      // the program said no
inline constexpr const char kMalformed[] = "malformed";  // not a line we read
inline constexpr const char kNoConversation[] = "no conversation";
inline constexpr const char kFormat[] = "format";       // poked data of another kind
inline constexpr const char kTooLarge[] = "too large";  // a picture over the limit
inline constexpr const char kTooLong[] = "too long";    // a line over the bound
inline constexpr const char kBusy[] = "busy";           // a script is running: ask again later

// No line, request or answer, may be longer; a longer one ends the
// connection.
inline constexpr std::size_t kMaxLine = std::size_t{1} << 20;

// The directory of the sockets; empty when the user has none.
std::string socketDirectory();
// The socket of the program with that process id.
std::string socketPath(int pid);
// The process ids of the user's programs whose socket is there and whose
// process is alive, in increasing order.
std::vector<int> runningPrograms();

}  // namespace vdde
