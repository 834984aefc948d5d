// Reading a message from RFC 5322 bytes through GMime: its envelope, its
// text as UTF-8 and its attachments.
#include <algorithm>
#include <cctype>
#include <cstring>

#include "platform/mailapi/mime/detail/gmimeglue.h"
#include "platform/mailapi/mime/mailmime.h"

namespace mailmime {

using detail::Ref;

namespace {

// Works byte by byte and keeps the length, so an offset found in the lowered text is also good in
// the original; htmlText relies on that. The cast to unsigned char is needed because std::tolower
// is undefined for a negative char.
std::string lower(std::string_view text) {
  std::string low(text);
  for (char& c : low) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return low;
}

// The text with every byte sequence that is no UTF-8 character replaced by
// U+FFFD, so that nothing the mail held can break a string downstream.
std::string validUtf8(std::string_view text) {
  // The search for NUL is a check of its own because a NUL would cut the text short wherever it is
  // later read as a C string. Text that passes both tests is copied unchanged.
  if (g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr) &&
      text.find('\0') == std::string_view::npos) {
    return std::string(text);
  }
  // Given a length, GLib replaces NUL bytes too, so the result holds none and can be taken as a C
  // string without losing its tail.
  gchar* valid = g_utf8_make_valid(text.data(), static_cast<gssize>(text.size()));
  std::string out(valid);
  g_free(valid);
  return out;
}

// The text of a charset into UTF-8. A text without a charset, or in one
// iconv does not know, is UTF-8 when it is valid as that and the Windows
// code page otherwise, which is what unlabelled mail most often is.
std::string toUtf8(std::string_view bytes, const char* charset) {
  // Gives false, and leaves the output alone, when iconv does not know the charset or meets a byte
  // it cannot convert. The written length is used rather than a terminator, so a NUL inside
  // survives until validUtf8 replaces it.
  auto convert = [&](const char* from, std::string* out) {
    gsize written = 0;
    gchar* converted =
        g_convert(bytes.data(), static_cast<gssize>(bytes.size()), "UTF-8", from, nullptr, &written, nullptr);
    if (!converted) return false;
    out->assign(converted, written);
    g_free(converted);
    return true;
  };
  std::string out;
  if (charset && *charset) {
    std::string name = lower(charset);
    // Text labelled as UTF-8 or ASCII never reaches the Windows code page: a stray bad byte
    // becomes U+FFFD and the characters around it stay right.
    if (name == "utf-8" || name == "utf8" || name == "us-ascii") return validUtf8(bytes);
    // A failed conversion is no error here; the text then falls through to the rules for
    // unlabelled text.
    if (convert(g_mime_charset_iconv_name(charset), &out)) return validUtf8(out);
  }
  // UTF-8 has to be tried before the code page, which would turn valid UTF-8 into wrong
  // characters. The other way round is caught: "caf" followed by the single byte E9 is not valid
  // UTF-8, so it goes on to WINDOWS-1252 and ends in an e with an acute accent.
  if (g_utf8_validate(bytes.data(), static_cast<gssize>(bytes.size()), nullptr)) return validUtf8(bytes);
  if (convert("WINDOWS-1252", &out)) return validUtf8(out);
  return validUtf8(bytes);
}

// Every line break as CR LF, the program's own form.
std::string dosLines(std::string_view text) {
  std::string lines;
  lines.reserve(text.size() + text.size() / 32);
  for (std::size_t i = 0; i < text.size(); ++i) {
    // The pair is taken as one break, or its LF would be given a second CR. "a\r\nb\nc" becomes
    // "a\r\nb\r\nc", while a CR without an LF is copied like any other character.
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      lines += "\r\n";
      ++i;
    } else if (text[i] == '\n') {
      lines += "\r\n";
    } else {
      lines += text[i];
    }
  }
  return lines;
}

// The decoded bytes of a leaf part.
std::string contentBytes(GMimePart* part) {
  // GMime undoes the transfer encoding, such as base64, while it writes the content to the stream.
  // A part without content gives an empty string. The charset is left as it is; that is the work
  // of toUtf8.
  GMimeDataWrapper* content = g_mime_part_get_content(part);
  if (!content) return {};
  Ref<GMimeStream> stream(g_mime_stream_mem_new());
  g_mime_data_wrapper_write_to_stream(content, stream.get());
  // The array belongs to the stream, so its bytes are copied out before the Ref lets the stream
  // go.
  GByteArray* bytes = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(stream.get()));
  return std::string(reinterpret_cast<const char*>(bytes->data), bytes->len);
}

// Expects *at to stand on an ampersand. It either appends the decoded character and moves past the
// semicolon, or appends the ampersand itself and moves one byte on, so the caller's loop advances
// in both cases. "&copy;", which the table does not hold, therefore comes out as it was written.
void decodeEntity(std::string_view html, std::size_t* at, std::string* out) {
  static const struct {
    const char* name;
    const char* text;
  } kNamed[] = {{"amp", "&"}, {"lt", "<"}, {"gt", ">"}, {"quot", "\""}, {"apos", "'"}, {"nbsp", " "}};
  std::size_t end = html.find(';', *at);
  // The semicolon may stand at most ten bytes after the ampersand, which leaves nine for the name.
  // "&#x1F600;" has it at eight and is decoded; an ampersand in running text with a distant
  // semicolon stays an ampersand.
  if (end != std::string_view::npos && end - *at <= 10) {
    std::string_view name = html.substr(*at + 1, end - *at - 1);
    if (!name.empty() && name[0] == '#') {
      // "#x41" gives the digits "41" in base 16 and "#65" gives "65" in base 10, both the letter
      // A.
      bool hex = name.size() > 1 && (name[1] == 'x' || name[1] == 'X');
      std::string digits(name.substr(hex ? 2 : 1));
      char* stop = nullptr;
      unsigned long code = digits.empty() ? 0 : std::strtoul(digits.c_str(), &stop, hex ? 16 : 10);
      // The whole of the digits must have been read, so "#12z" is refused. Zero, surrogates and
      // values above 10FFFF are refused too, because they have no place in valid UTF-8.
      if (stop && *stop == '\0' && code > 0 && code <= 0x10FFFF && g_unichar_validate(static_cast<gunichar>(code))) {
        char utf8[8];
        int n = g_unichar_to_utf8(static_cast<gunichar>(code), utf8);
        out->append(utf8, static_cast<std::size_t>(n));
        *at = end + 1;
        return;
      }
    }
    for (const auto& e : kNamed) {
      if (name == e.name) {
        *out += e.text;
        *at = end + 1;
        return;
      }
    }
  }
  *out += '&';
  ++*at;
}

// The readable text of an HTML body: tags dropped, the blocks' ends made
// line breaks, runs of white space one blank, entities decoded; scripts,
// styles and the head give nothing.
std::string htmlText(std::string_view html) {
  std::string out;
  // True when white space met now must add nothing, because the output already ends in a blank or
  // a line break.
  bool blank = false;
  // A block's end and the next block's start make one line break.
  auto lineBreak = [&] {
    while (!out.empty() && out.back() == ' ') out.pop_back();
    // Adds a break only where none stands yet: "</p><p>" gives one, not two. At the start of the
    // text it adds nothing.
    if (!out.empty() && out.back() != '\n') out += "\n";
    blank = true;
  };
  // Tags are matched in this copy and text is taken from the original, so both are indexed with
  // the same offsets.
  const std::string low = lower(html);
  std::size_t at = 0;
  while (at < html.size()) {
    char c = html[at];
    if (c == '<') {
      std::size_t end = html.find('>', at);
      if (end == std::string_view::npos) break;
      std::string tag = low.substr(at + 1, end - at - 1);
      // A leading slash belongs to the name, so the search starts behind it: "</P >" gives "/p".
      // For "<>" the tag is empty, and tag[0] is then the terminating NUL, which std::string
      // allows to be read.
      std::size_t nameEnd = tag.find_first_of(" \t\r\n/>", tag[0] == '/' ? 1 : 0);
      std::string name = tag.substr(0, nameEnd);
      at = end + 1;
      if (name == "script" || name == "style" || name == "head" || name == "title") {
        // Skips to the closing tag without reading past it; the next round takes "</script>" as a
        // normal tag that adds nothing. Without a closing tag the rest of the body counts as the
        // element's content.
        std::size_t stop = low.find("</" + name, at);
        if (stop == std::string::npos) break;
        at = stop;
        continue;
      }
      if (name == "br" || name == "br/") {
        while (!out.empty() && out.back() == ' ') out.pop_back();
        // Unlike lineBreak this adds a break each time, so "a<br><br>b" keeps its empty line.
        out += "\n";
        blank = true;
        continue;
      }
      static const char* const kBreaks[] = {"/p",  "p",   "/div", "/tr", "li",  "/h1",    "/h2",
                                            "/h3", "/h4", "/h5",  "/h6", "/li", "/table", "/blockquote"};
      if (std::find_if(std::begin(kBreaks), std::end(kBreaks), [&](const char* b) { return name == b; }) !=
          std::end(kBreaks)) {
        lineBreak();
      }
      continue;
    }
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
      // Indentation between tags vanishes here, since a break has set blank: "<p>a</p>\n
      // <p>b</p>" gives "a\nb".
      if (!blank && !out.empty()) out += ' ';
      blank = true;
      ++at;
      continue;
    }
    // Cleared for entities too, so a space that follows "&nbsp;" is still written.
    blank = false;
    if (c == '&') {
      decodeEntity(html, &at, &out);
    } else {
      out += c;
      ++at;
    }
  }
  // No blank lines at the start or the end.
  std::size_t first = out.find_first_not_of(" \n");
  std::size_t last = out.find_last_not_of(" \n");
  // Text of blanks and breaks alone has no first character to keep; without this return, substr
  // would be called with npos and throw.
  if (first == std::string::npos) return {};
  return out.substr(first, last - first + 1);
}

// The type in lower case, so that callers can compare it with ==. An object without a type counts
// as application/octet-stream, which collect then treats as an attachment.
std::string mimeType(GMimeObject* object) {
  GMimeContentType* type = g_mime_object_get_content_type(object);
  if (!type) return "application/octet-stream";
  char* name = g_mime_content_type_get_mime_type(type);
  std::string mime = lower(name ? name : "application/octet-stream");
  g_free(name);
  return mime;
}

// What follows the last dot, in the case it was written in: "a.tar.gz" gives "gz". A name without
// a dot, or ending in one, gives an empty string.
std::string extensionOf(std::string_view name) {
  std::size_t dot = name.rfind('.');
  return dot == std::string_view::npos ? std::string() : std::string(name.substr(dot + 1));
}

// A header's decoded text, one line, UTF-8.
std::string headerText(const char* value) { return value ? headerSafe(toUtf8(value, nullptr)) : std::string(); }

// The name a part gives itself. A name whose RFC 2047 words stand inside
// quotes is decoded as well: mailers write them so, against the rules.
std::string partName(GMimeObject* object) {
  // Only a leaf part has GMime's own file name lookup. An enclosed message goes straight to the
  // raw parameters, where the disposition's filename comes before the content type's name.
  const char* name = GMIME_IS_PART(object) ? g_mime_part_get_filename(GMIME_PART(object)) : nullptr;
  if (!name) name = g_mime_object_get_content_disposition_parameter(object, "filename");
  if (!name) name = g_mime_object_get_content_type_parameter(object, "name");
  if (!name) return {};
  std::string decoded = name;
  if (decoded.find("=?") != std::string::npos) {
    // For example "=?utf-8?Q?a=2Epdf?=" becomes "a.pdf". When the decoder gives nothing, the raw
    // name is kept.
    char* text = g_mime_utils_header_decode_text(nullptr, name);
    if (text) decoded = text;
    g_free(text);
  }
  return headerSafe(toUtf8(decoded, nullptr));
}

// Reads a part tree in two passes. measure must have returned kDone before collect is called,
// because collect recurses without a limit of its own. The Message is borrowed and must outlive
// the reader.
class Reader {
 public:
  explicit Reader(Message* message) : message_(message) {}

  // Whether the tree keeps to the limits; the status when it does not.
  ParseStatus measure(GMimeObject* object, int depth) {
    if (depth > kMaxDepth) return ParseStatus::kTooDeep;
    // Containers count as well as leaves, and the count runs over the whole tree, not per level.
    // Exactly kMaxParts objects still pass.
    if (++parts_ > kMaxParts) return ParseStatus::kTooManyParts;
    if (GMIME_IS_MULTIPART(object)) {
      GMimeMultipart* multipart = GMIME_MULTIPART(object);
      int count = g_mime_multipart_get_count(multipart);
      for (int i = 0; i < count; ++i) {
        ParseStatus status = measure(g_mime_multipart_get_part(multipart, i), depth + 1);
        if (status != ParseStatus::kDone) return status;
      }
    } else if (GMIME_IS_MESSAGE_PART(object)) {
      GMimeMessage* inner = g_mime_message_part_get_message(GMIME_MESSAGE_PART(object));
      GMimeObject* body = inner ? g_mime_message_get_mime_part(inner) : nullptr;
      // The parts of an enclosed message count towards both limits, although collect later stores
      // that message as one attachment and does not descend into it.
      if (body) return measure(body, depth + 1);
    }
    return ParseStatus::kDone;
  }

  // Walks the tree in document order, appending text and attachments to the message as it meets
  // them. The order matters, because attach takes the length of the text so far as the
  // attachment's place.
  void collect(GMimeObject* object) {
    if (GMIME_IS_MULTIPART(object)) {
      GMimeMultipart* multipart = GMIME_MULTIPART(object);
      int count = g_mime_multipart_get_count(multipart);
      if (mimeType(object) == "multipart/alternative") {
        // Just one version of an alternative is read, otherwise the same text would appear twice.
        // The chosen part may itself be a multipart, which is why it goes through collect again.
        if (GMimeObject* best = bestAlternative(multipart)) collect(best);
        return;
      }
      for (int i = 0; i < count; ++i) collect(g_mime_multipart_get_part(multipart, i));
    } else if (GMIME_IS_MESSAGE_PART(object)) {
      Ref<GMimeStream> stream(g_mime_stream_mem_new());
      GMimeMessage* inner = g_mime_message_part_get_message(GMIME_MESSAGE_PART(object));
      // The enclosed message is written out again, headers and all, to become the attachment's
      // bytes. If there is no inner message, the attachment is empty.
      if (inner) g_mime_object_write_to_stream(GMIME_OBJECT(inner), nullptr, stream.get());
      GByteArray* bytes = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(stream.get()));
      attach(object, std::string(reinterpret_cast<const char*>(bytes->data), bytes->len));
    } else if (GMIME_IS_PART(object)) {
      GMimePart* part = GMIME_PART(object);
      std::string type = mimeType(object);
      bool isText = type.rfind("text/", 0) == 0;
      // A text part is body text only if it is neither marked as an attachment nor named. Parts of
      // other types, such as inline images, become attachments however they are marked.
      if (!isText || g_mime_part_is_attachment(part) || !partName(object).empty()) {
        attach(object, contentBytes(part));
      } else if (type == "text/plain") {
        // The steps build on each other: transfer encoding first, then charset, and line breaks
        // last, since CR and LF can be told reliably only in UTF-8.
        appendText(dosLines(toUtf8(contentBytes(part), g_mime_object_get_content_type_parameter(object, "charset"))));
      } else if (type == "text/html") {
        std::string html = toUtf8(contentBytes(part), g_mime_object_get_content_type_parameter(object, "charset"));
        appendText(dosLines(htmlText(html)));
      } else {
        // Other text types, such as an unnamed text/calendar, leave a fixed note in the body in
        // place of their content.
        appendText(std::string(kUnsupportedText));
      }
    }
  }

 private:
  // The plain text of an alternative, else its HTML, else its first part.
  static GMimeObject* bestAlternative(GMimeMultipart* multipart) {
    // Looks at the direct children only. Plain text wins wherever it stands, so HTML followed by
    // plain text gives the plain text. With a multipart/related and no text child, that multipart
    // is returned as the first part. An empty alternative gives null.
    int count = g_mime_multipart_get_count(multipart);
    GMimeObject* html = nullptr;
    for (int i = 0; i < count; ++i) {
      GMimeObject* part = g_mime_multipart_get_part(multipart, i);
      std::string type = mimeType(part);
      if (type == "text/plain") return part;
      if (type == "text/html" && !html) html = part;
    }
    if (html) return html;
    return count > 0 ? g_mime_multipart_get_part(multipart, 0) : nullptr;
  }

  void appendText(const std::string& text) { message_->text += text; }

  void attach(GMimeObject* object, std::string bytes) {
    Attachment a;
    a.name = partName(object);
    a.fileType = extensionOf(a.name);
    a.contentType = mimeType(object);
    if (const char* progId = g_mime_object_get_content_type_parameter(object, "progid")) {
      a.progId = headerText(progId);
    }
    a.embedded = a.contentType == kObjectType;
    // A byte offset into the UTF-8 text. After "Hello\r\n" it is 7, and it stays right because
    // later text is only appended.
    a.position = message_->text.size();
    a.bytes = std::move(bytes);
    message_->attachments.push_back(std::move(a));
  }

  Message* message_;
  int parts_ = 0;
};

// Puts the members of a group straight into the list and drops the group's own name. A group
// inside a group is skipped, which limits the recursion to one step. A null list adds nothing.
void readMailboxes(InternetAddressList* list, std::vector<Mailbox>* boxes, int depth = 0) {
  if (!list) return;
  int count = internet_address_list_length(list);
  for (int i = 0; i < count; ++i) {
    InternetAddress* address = internet_address_list_get_address(list, i);
    if (INTERNET_ADDRESS_IS_MAILBOX(address)) {
      const char* name = internet_address_get_name(address);
      const char* addr = internet_address_mailbox_get_addr(INTERNET_ADDRESS_MAILBOX(address));
      boxes->push_back({headerText(name), headerText(addr)});
    } else if (INTERNET_ADDRESS_IS_GROUP(address) && depth == 0) {
      readMailboxes(internet_address_group_get_members(INTERNET_ADDRESS_GROUP(address)), boxes, depth + 1);
    }
  }
}

struct Warnings {
  bool truncated = false;
  bool tooDeep = false;
};

// Called by GMime while the message is being built; data is the Warnings object of parse. The
// flags are only set, never cleared, so one warning among many is enough. Other codes are ignored
// and do not change the status.
void noteWarning(gint64, GMimeParserWarning code, const gchar*, gpointer data) {
  auto* warnings = static_cast<Warnings*>(data);
  if (code == GMIME_WARN_TRUNCATED_MESSAGE || code == GMIME_WARN_PART_WITHOUT_CONTENT) warnings->truncated = true;
  if (code == GMIME_CRIT_NESTING_OVERFLOW) warnings->tooDeep = true;
}

// The headers that tell mail a program sent without a person.
constexpr const char* kAutoHeaders[] = {"Auto-Submitted", "Precedence", "X-Autoreply",
                                        "X-Autorespond",  "List-Id",    "X-Auto-Response-Suppress"};

}  // namespace

// Builds the GMime tree, checks its limits, then fills in the envelope and last the body. Every
// early return comes before anything is written to the message, so a refused mail leaves it empty
// and only the status tells why.
Parsed parse(std::string_view bytes) {
  detail::startGMime();
  Parsed out;
  // GMime reads the caller's bytes where they are: the array only borrows
  // them, and goes (without them) after everything made from the stream.
  struct Borrowed {
    GByteArray* array;
    ~Borrowed() {
      if (array) g_byte_array_free(array, FALSE);
    }
  } borrowed{bytes.empty()
                 ? nullptr
                 : g_byte_array_new_take(reinterpret_cast<guint8*>(const_cast<char*>(bytes.data())), bytes.size())};
  // Empty input has no array to lend, so it gets an empty stream of its own.
  Ref<GMimeStream> stream(borrowed.array ? g_mime_stream_mem_new_with_byte_array(borrowed.array)
                                         : g_mime_stream_mem_new());
  // Without this the stream would free the array as well as Borrowed, and with it bytes that
  // belong to the caller.
  if (borrowed.array) g_mime_stream_mem_set_owner(GMIME_STREAM_MEM(stream.get()), FALSE);
  Ref<GMimeParser> parser(g_mime_parser_new_with_stream(stream.get()));
  g_mime_parser_set_format(parser.get(), GMIME_FORMAT_MESSAGE);
  Warnings warnings;
  GMimeParserOptions* options = g_mime_parser_options_new();
  g_mime_parser_options_set_warning_callback(options, noteWarning, &warnings);
  Ref<GMimeMessage> message(g_mime_parser_construct_message(parser.get(), options));
  g_mime_parser_options_free(options);
  // Input from which GMime reads no header at all is treated as no message, even if it gave an
  // object for it.
  if (!message || g_mime_header_list_get_count(g_mime_object_get_header_list(GMIME_OBJECT(message.get()))) == 0) {
    out.status = ParseStatus::kNotAMessage;
    return out;
  }
  GMimeObject* body = g_mime_message_get_mime_part(message.get());
  Reader reader(&out.message);
  // The parser's own nesting warning comes first, since the tree was then cut short and measuring
  // it would prove nothing. A message without a body has nothing to measure.
  ParseStatus limits = warnings.tooDeep ? ParseStatus::kTooDeep : body ? reader.measure(body, 1) : ParseStatus::kDone;
  if (limits != ParseStatus::kDone) {
    out.status = limits;
    return out;
  }

  Message& m = out.message;
  std::vector<Mailbox> from;
  readMailboxes(g_mime_message_get_from(message.get()), &from);
  // From may name several mailboxes; the first one is kept.
  if (!from.empty()) m.from = from.front();
  readMailboxes(g_mime_message_get_reply_to(message.get()), &m.replyTo);
  readMailboxes(g_mime_message_get_to(message.get()), &m.to);
  readMailboxes(g_mime_message_get_cc(message.get()), &m.cc);
  readMailboxes(g_mime_message_get_bcc(message.get()), &m.bcc);
  m.subject = headerText(g_mime_message_get_subject(message.get()));
  m.messageId = headerText(g_mime_message_get_message_id(message.get()));
  if (GDateTime* date = g_mime_message_get_date(message.get())) m.date = g_date_time_to_unix(date);
  m.origin = headerText(g_mime_object_get_header(GMIME_OBJECT(message.get()), std::string(kOriginHeader).c_str()));
  for (const char* name : kAutoHeaders) {
    if (const char* value = g_mime_object_get_header(GMIME_OBJECT(message.get()), name)) {
      out.autoHeaders.push_back(std::string(name) + ": " + headerText(value));
    }
  }
  if (body) reader.collect(body);
  // Set last, so a truncated message still carries all that could be read from it.
  if (warnings.truncated) out.status = ParseStatus::kTruncated;
  return out;
}

}  // namespace mailmime
