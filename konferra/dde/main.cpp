// konferra-dde: talks to the user's running program from a shell or a
// script of the user's own. It asks for an item of a topic, pokes a comment
// (a text file or a PNG picture) into a topic, or has the program run a
// script; it prints the answer and ends with 1 when the program refused.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/dde/vddeclient.h"
#include "platform/dde/vddewire.h"
#include "platform/views/core/voutsidetext.h"
#include "platform/win/winstring.h"

namespace {

constexpr const char kService[] = "Konferra";
enum Exit { kDone = 0, kRefused = 1, kUsage = 2 };

std::string text(unsigned id) {
  std::string t;
  LoadString(id, t, 1024);
  return t;
}

int fail(const std::string& message, int code = kRefused) {
  std::cerr << message << "\n";
  return code;
}

// Why the program said no, in words.
std::string reason(const VDdeClient::Reply& reply) {
  if (reply.error == vdde::kFormat) return text(8107);
  if (reply.error == vdde::kTooLarge) return text(8108);
  if (reply.error == vdde::kTooLong) return text(8109);
  if (reply.error == VDdeClient::kNoAnswer) return text(8110);
  if (reply.error == vdde::kBusy) return text(8113);
  return text(8106);
}

std::optional<std::string> readAll(const std::string& name) {
  std::ostringstream all;
  if (name == "-") {
    all << std::cin.rdbuf();
    return all.str();
  }
  std::ifstream file(name, std::ios::binary);
  if (!file) return std::nullopt;
  all << file.rdbuf();
  if (file.bad()) return std::nullopt;
  return all.str();
}

bool isPng(const std::string& bytes) { return bytes.size() >= 8 && bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") == 0; }

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  std::optional<int> pid;
  if (args.size() >= 2 && args[0] == "--pid") {
    try {
      std::size_t used = 0;
      pid = std::stoi(args[1], &used);
      if (used != args[1].size() || *pid <= 0) return fail(text(8101), kUsage);
    } catch (...) {
      return fail(text(8101), kUsage);
    }
    args.erase(args.begin(), args.begin() + 2);
  }
  if (args.empty()) return fail(text(8101), kUsage);
  const std::string& verb = args[0];
  bool wellFormed = (verb == "request" && args.size() == 3) || (verb == "poke" && args.size() == 3) ||
                    (verb == "execute" && args.size() == 2);
  if (!wellFormed) return fail(text(8101), kUsage);

  // The data of a poke is read before anyone is asked anything.
  std::optional<std::string> poked;
  if (verb == "poke") {
    poked = readAll(args[2]);
    if (!poked) return fail(wsprintf(1024, text(8111), args[2]));
    if (!isPng(*poked)) {
      // Comments hold UTF-8 text; other bytes are not guessed at.
      std::optional<std::string> comment = vOutsideText(*poked);
      if (!comment) return fail(wsprintf(1024, text(8112), args[2]));
      poked = std::move(comment);
    }
  }

  if (!pid) {
    std::vector<int> running = vdde::runningPrograms();
    if (running.empty()) return fail(text(8102));
    if (running.size() > 1) {
      std::string list;
      for (int p : running) list += (list.empty() ? "" : ", ") + std::to_string(p);
      return fail(wsprintf(1024, text(8103), list));
    }
    pid = running[0];
  }
  VDdeClient client;
  if (!client.connect(*pid)) return fail(wsprintf(1024, text(8104), std::to_string(*pid)));

  const std::string topic = verb == "execute" ? "System" : args[1];
  VDdeClient::Reply reply = client.initiate(kService, topic);
  if (!reply.ok) {
    if (reply.error == VDdeClient::kNoAnswer || reply.error == vdde::kBusy) return fail(reason(reply));
    return fail(wsprintf(1024, text(8105), topic));
  }
  if (verb == "request") {
    reply = client.request(args[2]);
  } else if (verb == "poke") {
    reply = isPng(*poked)
                ? client.pokePicture("NewAppend", {reinterpret_cast<const std::uint8_t*>(poked->data()), poked->size()})
                : client.pokeText("NewAppend", *poked);
  } else {
    reply = client.execute(args[1]);
  }
  client.terminate();
  if (!reply.ok) return fail(reason(reply));
  if (verb == "request") std::cout << reply.data << "\n";
  return kDone;
}
