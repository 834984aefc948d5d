// Composing a message into RFC 5322 bytes through GMime.
#include <algorithm>
#include <cctype>
#include <mutex>
#include <numeric>

#include "platform/mailapi/mime/detail/gmimeglue.h"
#include "platform/mailapi/mime/mailmime.h"

namespace mailmime {

namespace detail {

// Turns a Message into finished mail bytes by building a GMime object tree and writing it to
// memory. compose starts GMime once per process, checks all addresses and attachment positions,
// and only then creates objects, so a refused message leaves no partial output. It fills in the
// headers, adds text and attachment parts to one multipart/mixed in the chosen body form, and
// serializes the tree. The helpers return Ref holders, and GMime takes its own reference when a
// part or content is attached, so each local holder can let go afterwards.
void startGMime() {
  static std::once_flag once;
  std::call_once(once, [] { g_mime_init(); });
}

}  // namespace detail

using detail::Ref;

namespace {

// Line breaks go into the parts as LF; the writer ends every line with
// CR LF, so a CR LF of the text comes out as one line end.
std::string unixLines(std::string_view text) {
  std::string lines;
  lines.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A lone CR is kept; just the CR of a CR LF pair is dropped.
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    lines += text[i];
  }
  return lines;
}

// The memory stream copies the bytes and the wrapper holds its own reference to the stream, so the
// caller's buffer may go once this returns. The default encoding marks the content as not yet
// encoded; GMime encodes it when the message is written.
Ref<GMimeDataWrapper> contentOf(std::string_view bytes) {
  Ref<GMimeStream> stream(g_mime_stream_mem_new_with_buffer(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  return Ref<GMimeDataWrapper>(g_mime_data_wrapper_new_with_stream(stream.get(), GMIME_CONTENT_ENCODING_DEFAULT));
}

Ref<GMimeObject> textPart(std::string_view text) {
  Ref<GMimeTextPart> part(g_mime_text_part_new_with_subtype("plain"));
  std::string lines = unixLines(text);
  g_mime_part_set_content(GMIME_PART(part.get()), contentOf(lines).get());
  g_mime_text_part_set_charset(part.get(), "utf-8");
  // The best encoding is worked out from the content, so the content must be set first. The 7-bit
  // constraint has non-ASCII text sent in an encoding that is plain ASCII on the wire.
  g_mime_part_set_content_encoding(GMIME_PART(part.get()), g_mime_part_get_best_content_encoding(
                                                               GMIME_PART(part.get()), GMIME_ENCODING_CONSTRAINT_7BIT));
  return Ref<GMimeObject>(GMIME_OBJECT(part.release()));
}

struct TypeName {
  const char* type;
  const char* subtype;
};

TypeName typeForFile(std::string_view fileType) {
  static const struct {
    const char* fileType;
    TypeName name;
  } kTypes[] = {
      {"BMP", {"image", "bmp"}},  {"DIB", {"image", "bmp"}},       {"PNG", {"image", "png"}},
      {"JPG", {"image", "jpeg"}}, {"JPEG", {"image", "jpeg"}},     {"GIF", {"image", "gif"}},
      {"TIF", {"image", "tiff"}}, {"TIFF", {"image", "tiff"}},     {"PDF", {"application", "pdf"}},
      {"TXT", {"text", "plain"}}, {"WMF", {"image", "wmf"}},       {"HTM", {"text", "html"}},
      {"HTML", {"text", "html"}}, {"ZIP", {"application", "zip"}},
  };
  // The table is in upper case, so the type is cleaned the same way as for the file name: "jpg"
  // and ".JPG" both find image/jpeg. An empty type becomes "BIN", matches nothing and ends as
  // application/octet-stream.
  std::string clean = cleanFileType(fileType);
  for (const auto& t : kTypes) {
    if (clean == t.fileType) return t.name;
  }
  return {"application", "octet-stream"};
}

// The MIME type is chosen in this order: an embedded object gets kObjectType even if it names a
// content type, then comes a given content type with a slash in it, then the table by file type.
// The number is the attachment's place in the given list counted from 1, not its place in the
// text.
Ref<GMimeObject> attachmentPart(const Attachment& attachment, int number) {
  Ref<GMimePart> part;
  if (attachment.embedded) {
    std::string type(kObjectType);
    std::size_t slash = type.find('/');
    part.reset(g_mime_part_new_with_type(type.substr(0, slash).c_str(), type.substr(slash + 1).c_str()));
  } else if (!attachment.contentType.empty() && attachment.contentType.find('/') != std::string::npos) {
    std::string type = headerSafe(attachment.contentType);
    std::size_t slash = type.find('/');
    part.reset(g_mime_part_new_with_type(type.substr(0, slash).c_str(), type.substr(slash + 1).c_str()));
  } else {
    TypeName name = typeForFile(attachment.fileType);
    part.reset(g_mime_part_new_with_type(name.type, name.subtype));
  }
  if (!attachment.progId.empty()) {
    g_mime_object_set_content_type_parameter(GMIME_OBJECT(part.get()), "progid", headerSafe(attachment.progId).c_str());
  }
  g_mime_object_set_disposition(GMIME_OBJECT(part.get()), GMIME_DISPOSITION_ATTACHMENT);
  g_mime_part_set_filename(part.get(), attachmentFileName(number, attachment.fileType).c_str());
  g_mime_part_set_content(part.get(), contentOf(attachment.bytes).get());
  // Base64 carries the bytes through unchanged; without it the CR LF rewriting of the writer could
  // alter line ends inside a file.
  g_mime_part_set_content_encoding(part.get(), GMIME_CONTENT_ENCODING_BASE64);
  return Ref<GMimeObject>(GMIME_OBJECT(part.release()));
}

// The marker the text holds in the attachment's place.
std::string markerOf(const Attachment& attachment, int number) {
  // Uses the same name function and number as attachmentPart, so the marker in the text matches
  // the file name of the part it stands for.
  std::string marker = "[" + attachmentFileName(number, attachment.fileType);
  if (attachment.embedded && !attachment.progId.empty()) marker += "(" + attachment.progId + ")";
  return marker + "]";
}

// Returns a pointer into m, valid only as long as m is, or null when all addresses pass. From is
// required, since an empty address fails the check, while empty lists pass. Bcc is checked even
// when it will not be written.
const Mailbox* firstBadAddress(const Message& m) {
  if (!isPlainAddress(m.from.address)) return &m.from;
  for (const auto* list : {&m.replyTo, &m.to, &m.cc, &m.bcc}) {
    for (const Mailbox& box : *list) {
      if (!isPlainAddress(box.address)) return &box;
    }
  }
  return nullptr;
}

void addMailboxes(GMimeMessage* message, GMimeAddressType type, const std::vector<Mailbox>& boxes) {
  for (const Mailbox& box : boxes) {
    g_mime_message_add_mailbox(message, type, headerSafe(box.name).c_str(), box.address.c_str());
  }
}

}  // namespace

Composed compose(const Message& m, const ComposeOptions& options) {
  detail::startGMime();
  Composed out;
  if (const Mailbox* bad = firstBadAddress(m)) {
    out.status = ComposeStatus::kBadAddress;
    out.detail = bad->address;
    return out;
  }
  // The attachments in the order of their places; the numbers in their
  // names stay those of the given order.
  std::vector<std::size_t> order(m.attachments.size());
  std::iota(order.begin(), order.end(), 0);
  // Stable sorting keeps attachments at the same place in their given order. Positions 5, 0, 5
  // give the order 1, 0, 2, and the parts then come out as FILE02, FILE01, FILE03.
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return m.attachments[a].position < m.attachments[b].position; });
  for (std::size_t i : order) {
    // A position equal to the text's size is allowed and puts the attachment after the last
    // character. This check and the sorting together keep the later subtractions of at from going
    // below zero.
    if (m.attachments[i].position > m.text.size()) {
      out.status = ComposeStatus::kBadPosition;
      out.detail = attachmentFileName(static_cast<int>(i) + 1, m.attachments[i].fileType);
      return out;
    }
  }

  Ref<GMimeMessage> message(g_mime_message_new(TRUE));
  g_mime_message_add_mailbox(message.get(), GMIME_ADDRESS_TYPE_FROM, headerSafe(m.from.name).c_str(),
                             m.from.address.c_str());
  addMailboxes(message.get(), GMIME_ADDRESS_TYPE_REPLY_TO, m.replyTo);
  addMailboxes(message.get(), GMIME_ADDRESS_TYPE_TO, m.to);
  addMailboxes(message.get(), GMIME_ADDRESS_TYPE_CC, m.cc);
  if (options.writeBcc) addMailboxes(message.get(), GMIME_ADDRESS_TYPE_BCC, m.bcc);
  g_mime_message_set_subject(message.get(), headerSafe(m.subject).c_str(), "utf-8");
  if (m.messageId.empty()) {
    // GMime allocates this string and the message keeps its own copy, so ours is freed here.
    char* id = g_mime_utils_generate_message_id(headerSafe(options.idDomain).c_str());
    g_mime_message_set_message_id(message.get(), id);
    g_free(id);
  } else {
    g_mime_message_set_message_id(message.get(), headerSafe(m.messageId).c_str());
  }
  GDateTime* date = g_date_time_new_from_unix_local(m.date != 0 ? m.date : std::time(nullptr));
  // GLib returns null for a time outside its range; the message is then composed without setting a
  // date.
  if (date) {
    g_mime_message_set_date(message.get(), date);
    g_date_time_unref(date);
  }
  if (!m.origin.empty()) {
    g_mime_object_set_header(GMIME_OBJECT(message.get()), std::string(kOriginHeader).c_str(),
                             headerSafe(m.origin).c_str(), "utf-8");
  }
  if (m.suppressAutoResponses) {
    g_mime_object_set_header(GMIME_OBJECT(message.get()), std::string(kSuppressHeader).c_str(),
                             std::string(kSuppressAll).c_str(), nullptr);
  }

  Ref<GMimeMultipart> mixed(g_mime_multipart_new_with_subtype("mixed"));
  // The multipart takes its own reference to the part; ours ends with the lambda's parameter.
  auto add = [&](Ref<GMimeObject> part) { g_mime_multipart_add(mixed.get(), part.get()); };
  if (options.form == BodyForm::kMarkers) {
    std::string text;
    std::size_t at = 0;
    for (std::size_t i : order) {
      // Copies the text between the last place and this one, then puts the marker in. With "ab"
      // and one BMP at position 1 the result is "a[FILE01.BMP]b". Attachments at one place append
      // nothing between their markers.
      text.append(m.text, at, m.attachments[i].position - at);
      text += markerOf(m.attachments[i], static_cast<int>(i) + 1);
      at = m.attachments[i].position;
    }
    text.append(m.text, at);
    add(textPart(text));
    // The parts follow in the same order as their markers in the text.
    for (std::size_t i : order) add(attachmentPart(m.attachments[i], static_cast<int>(i) + 1));
  } else {
    // With "abcd" and two attachments at position 2, the parts are "ab", the first attachment, the
    // second attachment and "cd".
    std::size_t at = 0;
    for (std::size_t i : order) {
      // No empty text part stands between two attachments at one place.
      if (m.attachments[i].position > at)
        add(textPart(std::string_view(m.text).substr(at, m.attachments[i].position - at)));
      add(attachmentPart(m.attachments[i], static_cast<int>(i) + 1));
      at = m.attachments[i].position;
    }
    // Text that ends at the last attachment gets no empty part after it, but a message with
    // neither text nor attachments still gets one empty text part, so the multipart is never
    // without a child.
    if (at < m.text.size() || m.attachments.empty()) add(textPart(std::string_view(m.text).substr(at)));
  }
  g_mime_message_set_mime_part(message.get(), GMIME_OBJECT(mixed.get()));

  GMimeFormatOptions* format = g_mime_format_options_new();
  // Gives CR LF at every line end of the output, which is why the text parts were reduced to LF
  // before.
  g_mime_format_options_set_newline_format(format, GMIME_NEWLINE_FORMAT_DOS);
  Ref<GMimeStream> stream(g_mime_stream_mem_new());
  g_mime_object_write_to_stream(GMIME_OBJECT(message.get()), format, stream.get());
  g_mime_format_options_free(format);
  // The array belongs to the stream, so its bytes are copied into the result before the stream
  // goes at the end of the function.
  GByteArray* bytes = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(stream.get()));
  out.bytes.assign(reinterpret_cast<const char*>(bytes->data), bytes->len);
  return out;
}

}  // namespace mailmime
