/*
 * Appends JSON tokens to one string, with two flags telling BeforeValue whether a comma is due.
 * Callers must match each Begin with its End and follow each Key with one value.
 */
#include "support/json_writer.h"

#include "host/cp437.h"

namespace warden {

std::string JsonQuoted(std::string_view utf8) {
  static const char kHex[] = "0123456789abcdef";
  std::string out = "\"";
  out.reserve(utf8.size() + 2);
  for (size_t i = 0; i < utf8.size();) {
    char32_t code;
    size_t length = DecodeUtf8(utf8, i, &code);
    // Skipping a single byte keeps the loop moving and lets decoding resume at the next one.
    if (length == 0) {
      AppendUtf8(U'\uFFFD', &out);
      ++i;
      continue;
    }
    i += length;
    switch (code) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (code < 0x20) {
          out += "\\u00";
          out.push_back(kHex[code >> 4]);
          out.push_back(kHex[code & 15]);
        } else {
          AppendUtf8(code, &out);
        }
    }
  }
  out += "\"";
  return out;
}

void JsonWriter::BeforeValue() {
  // Key has already written any comma and cleared first_.
  if (after_key_) {
    after_key_ = false;
    return;
  }
  if (!first_) out_ += ',';
  first_ = false;
}

void JsonWriter::Open(char bracket) {
  BeforeValue();
  out_ += bracket;
  first_ = true;
}

void JsonWriter::Close(char bracket) {
  out_ += bracket;
  // The closed container is itself an element of its parent, so one flag serves any depth.
  first_ = false;
}

void JsonWriter::Key(std::string_view name) {
  BeforeValue();
  out_ += JsonQuoted(name);
  out_ += ':';
  after_key_ = true;
}

void JsonWriter::String(std::string_view utf8) {
  BeforeValue();
  out_ += JsonQuoted(utf8);
}

void JsonWriter::Int(int64_t value) {
  BeforeValue();
  out_ += std::to_string(value);
}

void JsonWriter::Bool(bool value) {
  BeforeValue();
  out_ += value ? "true" : "false";
}

void JsonWriter::Null() {
  BeforeValue();
  out_ += "null";
}

}  // namespace warden
