// A small writer of one JSON text (RFC 8259) into a string, for the
// reports that scripts read. Strings are given as UTF-8; a byte that is
// no part of a valid UTF-8 sequence comes out as U+FFFD, so the text is
// always valid JSON whatever a path or a file held.
#ifndef STATWARDEN_SUPPORT_JSON_WRITER_H_
#define STATWARDEN_SUPPORT_JSON_WRITER_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace warden {

class JsonWriter {
 public:
  // Objects and arrays; a member's name comes with Key before its value.
  void BeginObject() { Open('{'); }
  void EndObject() { Close('}'); }
  void BeginArray() { Open('['); }
  void EndArray() { Close(']'); }
  void Key(std::string_view name);

  void String(std::string_view utf8);
  void Int(int64_t value);
  void Bool(bool value);
  void Null();

  // The text so far.
  const std::string& text() const { return out_; }
  // The text so far, taken: what follows continues it. For a long text
  // sent out piece by piece.
  std::string TakeText() { return std::exchange(out_, std::string()); }

 private:
  void Open(char bracket);
  void Close(char bracket);
  void BeforeValue();

  std::string out_;
  bool first_ = true;       // no member or element yet in the open one
  bool after_key_ = false;  // a Key was written, its value comes next
};

// The string as a JSON string literal, quotes included.
std::string JsonQuoted(std::string_view utf8);

}  // namespace warden

#endif
