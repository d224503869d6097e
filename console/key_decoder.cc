#include "console/key_decoder.h"

#include "console/console.h"
#include "host/cp437.h"

namespace warden {

static_assert(ByteSource::kEnd == kEndOfKeys, "the end of the bytes is the end of the keys");

namespace {

// Decode found no key in what it read (a dropped sequence, a character
// that CP437 lacks): read on.
constexpr int kNoKey = -100;

constexpr int kEsc = 0x1B;

// PC scan codes of the keys that have no character.
constexpr int kF1 = 59, kF11 = 133, kF12 = 134;
constexpr int kHome = 71, kUp = 72, kPageUp = 73, kLeft = 75, kRight = 77;
constexpr int kEnd = 79, kDown = 80, kPageDown = 81, kInsert = 82, kDelete = 83;
constexpr int kShiftTab = 15;

// The scan code of a letter key, as Alt and the letter gives it.
int LetterScanCode(int letter) {
  static const int kScan[26] = {
      30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,  // A-M
      49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44,  // N-Z
  };
  if (letter >= 'a' && letter <= 'z') return kScan[letter - 'a'];
  if (letter >= 'A' && letter <= 'Z') return kScan[letter - 'A'];
  return -1;
}

// Alt and a digit: 1-9 are 120-128, 0 is 129.
int DigitAltCode(int digit) { return digit == '0' ? 129 : 120 + (digit - '1'); }

// The key of a VT220 "~" form (also ending in rxvt's "^", "$" or "@"),
// by its first parameter.
int TildeKey(int number) {
  switch (number) {
    case 1: case 7: return kHome;  // 7: rxvt
    case 2: return kInsert;
    case 3: return kDelete;
    case 4: case 8: return kEnd;   // 8: rxvt
    case 5: return kPageUp;
    case 6: return kPageDown;
    case 11: case 12: case 13: case 14: case 15: return kF1 + number - 11;
    case 17: case 18: case 19: case 20: case 21: return kF1 + 5 + number - 17;
    case 23: return kF11;
    case 24: return kF12;
    default: return -1;
  }
}

// The key of a final letter that CSI and SS3 share (xterm's normal and
// application cursor modes, F1-F4 with and without modifiers).
int LetterKey(int final) {
  switch (final) {
    case 'A': case 'a': return kUp;     // lower case: rxvt with Shift or Ctrl
    case 'B': case 'b': return kDown;
    case 'C': case 'c': return kRight;
    case 'D': case 'd': return kLeft;
    case 'H': return kHome;
    case 'F': return kEnd;
    case 'P': case 'Q': case 'R': case 'S': return kF1 + final - 'P';
    default: return -1;
  }
}

}  // namespace

int ByteSource::Get(int timeout_ms) {
  if (!pushed_.empty()) {
    int byte = pushed_.back();
    pushed_.pop_back();
    return byte;
  }
  return Read(timeout_ms);
}

int KeyDecoder::Scan(int scan_code) {
  pending_ = scan_code;
  return 0;
}

int KeyDecoder::ReadKey() {
  if (pending_ >= 0) {
    int code = pending_;
    pending_ = -1;
    return code;
  }
  while (true) {
    int key = Decode();
    if (key != kNoKey) return key;
  }
}

int KeyDecoder::Decode() {
  int byte = source_.Get(-1);
  if (byte < 0) return byte;
  if (byte == kEsc) return AfterEscape();
  if (byte == 0x7F) return 8;  // the Backspace key of most terminals
  if (byte == 0x9B) {  // 8-bit CSI
    int next = source_.Get(kSequenceWaitMs);
    if (next < 0 && next != ByteSource::kInterrupted) return kNoKey;
    return ControlSequence(next);
  }
  if (byte == 0x8F) return Ss3();  // 8-bit SS3
  if (byte >= 0x80) return Utf8(byte);
  return byte;
}

int KeyDecoder::AfterEscape() {
  int next = source_.Get(kEscapeWaitMs);
  if (next == ByteSource::kTimedOut || next == ByteSource::kEnd) return kEsc;
  if (next == ByteSource::kInterrupted) return next;
  if (next == '[') return ControlSequence(source_.Get(kSequenceWaitMs));
  if (next == 'O') return Ss3();
  int scan = LetterScanCode(next);
  if (scan >= 0) return Scan(scan);
  if (next >= '0' && next <= '9') return Scan(DigitAltCode(next));
  // Esc and then some other key: both count, each on its own.
  source_.Unget(next);
  return kEsc;
}

int KeyDecoder::ControlSequence(int byte) {
  if (byte == ByteSource::kInterrupted) return byte;
  if (byte < 0) {  // Esc and a lone "["
    source_.Unget('[');
    return kEsc;
  }
  if (byte == '[') {  // the linux console's F1-F5
    int letter = source_.Get(kSequenceWaitMs);
    if (letter == ByteSource::kInterrupted) return letter;
    if (letter >= 'A' && letter <= 'E') return Scan(kF1 + letter - 'A');
    if (letter == kEsc) source_.Unget(letter);
    return kNoKey;
  }
  // Parameter bytes, then intermediates, then the final byte.
  std::string parameters;
  bool intermediates = false, too_long = false;
  int final = 0;
  while (true) {
    if (byte == ByteSource::kInterrupted) return byte;
    if (byte < 0) return kNoKey;  // cut short: dropped
    if (byte == '$' && !parameters.empty() && !intermediates) {
      final = byte;  // rxvt's Shift form of a "~" key
      break;
    }
    if (byte >= 0x30 && byte <= 0x3F && !intermediates) {
      if (parameters.size() < 32) parameters += static_cast<char>(byte);
      else too_long = true;
    } else if (byte >= 0x20 && byte <= 0x2F) {
      intermediates = true;
    } else if (byte >= 0x40 && byte <= 0x7E) {
      final = byte;
      break;
    } else {
      // A control byte or a non-ASCII byte inside the sequence: whatever it
      // was is broken off; the byte begins the next key.
      source_.Unget(byte);
      return kNoKey;
    }
    byte = source_.Get(kSequenceWaitMs);
  }
  // Private forms (answers to queries, mouse reports) are not keys.
  if (intermediates || too_long || (!parameters.empty() && parameters[0] >= 0x3C)) return kNoKey;
  int first = 0;
  for (char c : parameters) {
    if (c == ';') break;
    if (c < '0' || c > '9') return kNoKey;
    first = first * 10 + (c - '0');
    if (first > 1000) return kNoKey;  // no key has such a number
  }
  int key = -1;
  switch (final) {
    case '~': case '^': case '$': case '@': key = TildeKey(first); break;
    case 'Z': key = kShiftTab; break;
    default: key = LetterKey(final);
  }
  return key >= 0 ? Scan(key) : kNoKey;
}

int KeyDecoder::Ss3() {
  int byte = source_.Get(kSequenceWaitMs);
  if (byte == ByteSource::kInterrupted) return byte;
  if (byte < 0) return Scan(LetterScanCode('O'));  // Alt-O
  // Modifiers as some terminals put them (ESC O 5 A, ESC O 1;5 P).
  while (byte >= '0' && byte <= ';') {
    byte = source_.Get(kSequenceWaitMs);
    if (byte == ByteSource::kInterrupted) return byte;
    if (byte < 0) return kNoKey;
  }
  // The keypad in application mode sends its characters this way.
  if (byte == 'M') return 13;
  if (byte == 'I') return 9;
  if (byte == 'X') return '=';
  if (byte >= 'j' && byte <= 'y') return "*+,-./0123456789"[byte - 'j'];
  int key = LetterKey(byte);
  if (key >= 0) return Scan(key);
  if (byte < 0x20 || byte >= 0x7F) source_.Unget(byte);
  return kNoKey;
}

int KeyDecoder::Utf8(int lead) {
  int more;
  char32_t code;
  char32_t least;
  if ((lead & 0xE0) == 0xC0) {
    more = 1, code = lead & 0x1F, least = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    more = 2, code = lead & 0x0F, least = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    more = 3, code = lead & 0x07, least = 0x10000;
  } else {
    return kNoKey;  // a stray continuation byte or no UTF-8 at all
  }
  for (int i = 0; i < more; ++i) {
    int byte = source_.Get(kSequenceWaitMs);
    if (byte == ByteSource::kInterrupted) return byte;
    if (byte < 0) return kNoKey;
    if ((byte & 0xC0) != 0x80) {
      source_.Unget(byte);
      return kNoKey;
    }
    code = (code << 6) | (byte & 0x3F);
  }
  if (code < least) return kNoKey;  // an overlong form, never a real key
  int cp437 = UnicodeToCp437(code);
  return cp437 >= 0 ? cp437 : kNoKey;
}

}  // namespace warden
