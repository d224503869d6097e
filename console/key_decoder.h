// Keys from a terminal's bytes. A terminal sends a key without a character
// as an escape sequence, and every terminal family has its own: xterm's CSI
// and SS3 forms in both cursor-key modes, the "~" forms of the VT220, the
// linux console's ESC [ [ A for F1, rxvt's ESC [ 7 ~ for Home and its "^"
// and "$" modifier forms. The decoder takes them all to the PC codes that
// the programs expect: a character key its code, any other key 0 and then
// its scan code. A lone Esc is Esc once no more bytes follow within a
// moment; Esc and a letter at once is Alt and that letter. Typed UTF-8
// becomes the CP437 byte of its character, or nothing when CP437 has none,
// and a sequence it does not know is dropped whole, never typed.
#ifndef STATWARDEN_CONSOLE_KEY_DECODER_H_
#define STATWARDEN_CONSOLE_KEY_DECODER_H_

#include <functional>
#include <string>
#include <vector>

namespace warden {

// Where the decoder's bytes come from, with a wait of limited length and a
// way to give bytes back for the next read.
class ByteSource {
 public:
  static constexpr int kEnd = -1;        // no byte will ever come
  static constexpr int kTimedOut = -2;   // none came within the wait
  static constexpr int kInterrupted = -3;  // the wait was broken off

  ByteSource() = default;
  virtual ~ByteSource() = default;
  // A source reads a descriptor: two of them would share its bytes.
  ByteSource(const ByteSource&) = delete;
  ByteSource& operator=(const ByteSource&) = delete;

  // The next byte (0-255); timeout_ms < 0 waits as long as it takes.
  int Get(int timeout_ms);
  // Puts a byte back: the next Get returns it.
  void Unget(int byte) { pushed_.push_back(byte); }

 protected:
  virtual int Read(int timeout_ms) = 0;

 private:
  std::vector<int> pushed_;
};

// Bytes from a file descriptor: a terminal or standard input.
class FdByteSource : public ByteSource {
 public:
  explicit FdByteSource(int fd) : fd_(fd) {}

  // Called when a signal breaks a wait. Returning true ends the wait with
  // kInterrupted; false goes on waiting.
  void set_on_signal(std::function<bool()> on_signal) { on_signal_ = std::move(on_signal); }

 protected:
  int Read(int timeout_ms) override;

 private:
  int fd_;
  std::function<bool()> on_signal_;
  unsigned char buffer_[256];
  int length_ = 0, next_ = 0;
  bool ended_ = false;
  // Of a key typed in two UTF-16 halves: the Windows form only.
  [[maybe_unused]] char16_t high_surrogate_ = 0;
};

class KeyDecoder {
 public:
  // How long a lone Esc waits for the rest of a sequence.
  static constexpr int kEscapeWaitMs = 25;
  // How long the bytes of a sequence that has begun may lag each other.
  static constexpr int kSequenceWaitMs = 100;

  explicit KeyDecoder(ByteSource& source) : source_(source) {}
  // A copy would read its original's source, half a sequence behind it.
  KeyDecoder(const KeyDecoder&) = delete;
  KeyDecoder& operator=(const KeyDecoder&) = delete;

  // One key code as described above; ByteSource::kEnd (kEndOfKeys) when the
  // input has ended, ByteSource::kInterrupted when a wait was broken off.
  int ReadKey();

 private:
  int Decode();                  // a key, or -1 to read on
  int AfterEscape();
  int ControlSequence(int first);  // after ESC [ (or CSI)
  int Ss3();                     // after ESC O (or SS3)
  int Utf8(int lead);
  int Scan(int scan_code);       // 0 now, the scan code next

  ByteSource& source_;
  int pending_ = -1;  // the scan code still to be given
};

}  // namespace warden

#endif
