/*
 * Reads the log as a small state machine and turns each block that holds together into the cuts of
 * one named player or into sums per player. Line holds back a top frame until the next line shows
 * whether a new head begins there, and Consume checks what it is given against part_, the piece
 * expected next. Rows gather in block_ and reach the results only through FinishBlock and Commit,
 * so a damaged block leaves nothing but an entry in skipped_. End must follow the last line, since
 * it settles a frame still held and a block still open.
 */
#include "checker/log_history.h"

#include <algorithm>
#include <cstdio>

#include "checker/table_text.h"
#include "support/color_text.h"

namespace warden {

namespace {

constexpr std::string_view kDatePrefix = "\xB3 LOG CREATED: ";
constexpr std::string_view kColumnHeading =
    "\xB3 PLAYER #\xB3             PLAYERS NAME \xB3  LEVEL  \xB3 BEFORE       \xB3"
    " AFTER         \xB3";
constexpr std::string_view kTotalPrefix = "\xB3 Total Violations: ";
constexpr std::string_view kRowPrefix = " \xB3PN#: ";
constexpr std::string_view kNameMark = "\xB3NAME: ";
constexpr std::string_view kLevelMark = "\xB3LEVEL: ";
// Split in two because a hex escape takes every hex digit after it: the A of ALLOWED would become
// part of the byte.
constexpr std::string_view kAllowedMark =
    "\xB3"
    "ALLOWED: ";

// The frames, made once: every line of the log is held against them.
const std::string& Top() {
  static const std::string frame = TopFrame();
  return frame;
}
const std::string& Bottom() {
  static const std::string frame = BottomFrame();
  return frame;
}

bool StartsWith(std::string_view text, std::string_view prefix) {
  // substr cuts the count to what is there, so a line shorter than the prefix compares unequal.
  return text.substr(0, prefix.size()) == prefix;
}

// A number as PadNumber writes it: blanks, an optional minus, digits.
bool Number(std::string_view field, long* value) {
  while (!field.empty() && field.front() == ' ') field.remove_prefix(1);
  while (!field.empty() && field.back() == ' ') field.remove_suffix(1);
  bool negative = !field.empty() && field.front() == '-';
  if (negative) field.remove_prefix(1);
  // At most nine digits: 999999999 fits a 32-bit int, so neither the sum below nor the callers'
  // casts can overflow.
  if (field.empty() || field.size() > 9) return false;
  long n = 0;
  for (char c : field) {
    if (c < '0' || c > '9') return false;
    n = n * 10 + (c - '0');
  }
  *value = negative ? -n : n;
  return true;
}

// "Tuesday  , 12/22/2026 AT: 14:05:09" and the blanks to the bar.
bool ParseDate(std::string_view line, DateTime* night) {
  line.remove_prefix(kDatePrefix.size());
  size_t comma = line.find(", ");
  // 23 is the length of "12/22/2026 AT: 14:05:09" (10 + 5 + 8). With that many bytes present,
  // every fixed index into d below is in range.
  if (comma == std::string_view::npos || line.size() < comma + 2 + 23) return false;
  std::string_view d = line.substr(comma + 2);
  if (d[2] != '/' || d[5] != '/' || d.substr(10, 5) != " AT: " || d[17] != ':' || d[20] != ':')
    return false;
  long month, day, year, hour, minute, second;
  if (!Number(d.substr(0, 2), &month) || !Number(d.substr(3, 2), &day) ||
      !Number(d.substr(6, 4), &year) || !Number(d.substr(15, 2), &hour) ||
      !Number(d.substr(18, 2), &minute) || !Number(d.substr(21, 2), &second))
    return false;
  std::string_view rest = d.substr(23);
  if (rest.empty() || rest.back() != '\xB3' || rest.find_first_not_of(' ') != rest.size() - 1 ||
      month < 1 || month > 12 || day < 1 || day > 31)
    return false;
  *night = DateTime{static_cast<int>(year), static_cast<int>(month),  static_cast<int>(day),   0,
                    static_cast<int>(hour), static_cast<int>(minute), static_cast<int>(second)};
  return true;
}

// The text between the bars after the level of a mark row.
bool IsMark(std::string_view text) {
  return text == "  -*-       ON_NOW      -*-  " || text == "  -*-       EXEMPT      -*-  ";
}

// A row line: false when it is not in the form a run writes. *lowered
// says whether it is a cut (else a mark row, which holds no cut).
bool ParseRow(std::string_view line, LoggedCut* cut, bool* lowered) {
  size_t name_at = line.find(kNameMark, kRowPrefix.size());
  // The last level mark is taken, so a name that itself holds the mark's text stays whole.
  size_t level_at = line.rfind(kLevelMark);
  if (name_at == std::string_view::npos || level_at == std::string_view::npos ||
      level_at < name_at + kNameMark.size() || line.back() != '\xB3')
    return false;
  if (!Number(line.substr(kRowPrefix.size(), name_at - kRowPrefix.size()), &cut->player))
    return false;
  std::string_view name =
      line.substr(name_at + kNameMark.size(), level_at - name_at - kNameMark.size());
  while (!name.empty() && name.front() == ' ') name.remove_prefix(1);  // padded on the left
  cut->name = std::string(name);
  std::string_view after = line.substr(level_at + kLevelMark.size());
  size_t bar = after.find('\xB3');
  long level;
  if (bar == std::string_view::npos || !Number(after.substr(0, bar), &level)) return false;
  cut->level = static_cast<int>(level);
  // Leaves out the closing bar. If the level's bar is itself the closing one, the start is the end
  // of the text and the piece is empty, whatever the count wraps to.
  std::string_view text = after.substr(bar + 1, after.size() - bar - 2);
  if (IsMark(text)) {
    *lowered = false;
    return true;
  }
  *lowered = true;
  for (int s = 0; s < kStatisticCount; ++s) {
    std::string_view label = StatisticLabel(static_cast<Statistic>(s));
    if (!StartsWith(text, label)) continue;
    size_t allowed_at = text.find(kAllowedMark, label.size());
    long before, allowed;
    if (allowed_at == std::string_view::npos ||
        !Number(text.substr(label.size(), allowed_at - label.size()), &before) ||
        !Number(text.substr(allowed_at + kAllowedMark.size()), &allowed))
      return false;
    cut->statistic = static_cast<Statistic>(s);
    cut->before = static_cast<int>(before);
    cut->allowed = static_cast<int>(allowed);
    return true;
  }
  return false;
}

}  // namespace

std::string NightText(const DateTime& night) {
  char text[16];
  // The remainders bound the width of each field, so the text fits the buffer whatever the date
  // holds.
  snprintf(text, sizeof text, "%02d/%02d/%04d", night.month % 100, night.day % 100,
           night.year % 10000);
  return text;
}

int64_t NightKey(const DateTime& night) {
  // 12/22/2026 gives 20261222, so keys sort as dates do. The time is left out: two runs on one
  // date share a key.
  return static_cast<int64_t>(night.year) * 10000 + static_cast<int64_t>(night.month) * 100 +
         night.day;
}

std::string StatisticName(Statistic statistic) {
  std::string label = StatisticLabel(statistic);
  return label.substr(0, label.find(':'));
}

LogHistory::LogHistory(const std::string& name) : wanted_(UpperCase(TrimTrailing(name))) {}

void LogHistory::Line(std::string_view line) {
  ++line_number_;
  if (top_pending_) {
    top_pending_ = false;
    if (StartsWith(line, kDatePrefix)) {
      FinishBlock();
      Begin(top_line_, line);
      return;
    }
    // The held frame was no head, so it is consumed first, under its own number, before the
    // present line.
    Consume(Top(), top_line_);
  }
  if (line == Top()) {
    top_pending_ = true;
    top_line_ = line_number_;
    return;
  }
  Consume(line, line_number_);
}

void LogHistory::End() {
  // A top frame as the very last line has no line after it to settle it, so it goes to the open
  // block before that is closed.
  if (top_pending_) Consume(Top(), top_line_);
  top_pending_ = false;
  FinishBlock();
  FlushStray();
}

void LogHistory::Begin(long line, std::string_view date_line) {
  // Stray lines came before this block, so they are reported first and skipped_ stays in the order
  // of the log.
  FlushStray();
  open_ = true;
  block_line_ = line;
  // Line has already seen the top frame and the date line, so the head's bottom frame comes next.
  part_ = kHeadEnd;
  why_.clear();
  block_.clear();
  totalled_ = false;
  if (!ParseDate(date_line, &night_)) Fail("its date line cannot be read");
}

void LogHistory::Fail(const std::string& why) {
  // Only the first reason is kept; what follows a broken line says little.
  if (why_.empty()) why_ = why + " (line " + std::to_string(line_number_) + ")";
}

void LogHistory::Consume(std::string_view line, long number) {
  if (!open_) {
    // Empty lines between blocks are no fault, and a run of stray lines is reported once, at its
    // first.
    if (line.empty() || stray_) return;
    stray_ = true;
    stray_line_ = number;
    return;
  }
  if (!why_.empty()) return;  // damaged: skipped to the next block's head
  switch (part_) {
    case kHeadEnd:
    case kHeadingEnd:
      if (line != Bottom()) return Fail("its head is not whole");
      part_ = part_ == kHeadEnd ? kHeadingTop : kBody;
      return;
    case kHeadingTop:
      if (line != Top()) return Fail("its head is not whole");
      part_ = kHeading;
      return;
    case kHeading:
      if (line != kColumnHeading) return Fail("its column heading is not the log's");
      part_ = kHeadingEnd;
      return;
    case kBody: {
      // A top frame gets here only when no date line followed it, so in the body it opens the
      // total.
      if (line == Top()) {
        part_ = kTotal;
        return;
      }
      if (StartsWith(line, kRowPrefix)) {
        LoggedCut cut;
        bool lowered = false;
        if (!ParseRow(line, &cut, &lowered)) return Fail("a row cannot be read");
        // A mark row is sound but holds no cut, so it must stay out of block_, whose size is held
        // against the total.
        if (!lowered) return;
        cut.night = night_;
        block_.push_back(std::move(cut));
        return;
      }
      // The run's own words, why it stopped: each begins with a blank.
      if (!StartsWith(line, " ")) return Fail("a line is neither a row nor a note");
      return;
    }
    case kTotal:
      // A line that is the bare prefix ends in a blank and fails the bar test, so the length below
      // never goes under zero.
      if (!StartsWith(line, kTotalPrefix) || line.back() != '\xB3' ||
          !Number(line.substr(kTotalPrefix.size(), line.size() - kTotalPrefix.size() - 1), &total_))
        return Fail("its total cannot be read");
      totalled_ = true;
      part_ = kTotalEnd;
      return;
    case kTotalEnd:
      if (line != Bottom()) return Fail("its total is not whole");
      // Closed at once, so that whatever follows before the next head counts as outside any block.
      FinishBlock();
      return;
  }
}

void LogHistory::FinishBlock() {
  if (!open_) return;
  // Cleared first: the next head and End both call this again, and a block already closed must not
  // be committed twice.
  open_ = false;
  // A block without its total is a run that stopped: its rows were
  // written whole, each before its record.
  if (why_.empty() && part_ < kBody) Fail("it ends within its head");
  if (why_.empty() && totalled_ && total_ != static_cast<long>(block_.size()))
    why_ = "its total says " + std::to_string(total_) + " but it holds " +
           std::to_string(block_.size()) + " rows of cuts";
  if (!why_.empty()) {
    skipped_.push_back({block_line_, why_});
    return;
  }
  Commit();
}

void LogHistory::FlushStray() {
  if (!stray_) return;
  stray_ = false;
  skipped_.push_back({stray_line_, "lines outside any block"});
}

void LogHistory::Commit() {
  ++blocks_;
  for (LoggedCut& cut : block_) {
    if (!wanted_.empty()) {
      // With a name wanted, letter case is ignored and offenders_ stays empty; without one, cuts_
      // does.
      if (UpperCase(cut.name) == wanted_) cuts_.push_back(std::move(cut));
      continue;
    }
    auto [it, fresh] = offenders_.try_emplace(cut.name);
    Offender& o = it->second;
    int64_t key = NightKey(cut.night);
    if (fresh) {
      o.name = cut.name;
      o.first = o.last = cut.night;
    }
    // Both ends are compared, so the blocks need not come in date order.
    if (key < NightKey(o.first)) o.first = cut.night;
    if (key > NightKey(o.last)) o.last = cut.night;
    // Several cuts in a row from one night add one: keys 20261222, 20261222, 20261223 make two
    // nights.
    if (key != o.counted) {
      ++o.nights;
      o.counted = key;
    }
    o.statistics |= 1u << cut.statistic;
    // Lowered from 500 to 300 is an excess of 200; a smaller one later leaves it as it is.
    o.largest_excess = std::max(o.largest_excess, cut.before - cut.allowed);
  }
  block_.clear();
}

std::vector<Offender> LogHistory::Offenders() const {
  std::vector<Offender> list;
  list.reserve(offenders_.size());
  for (const auto& entry : offenders_) list.push_back(entry.second);
  // The map has no order of its own. Names are its keys and so differ, which makes the last
  // comparison settle every tie.
  std::sort(list.begin(), list.end(), [](const Offender& a, const Offender& b) {
    if (a.nights != b.nights) return a.nights > b.nights;
    if (NightKey(a.last) != NightKey(b.last)) return NightKey(a.last) > NightKey(b.last);
    return a.name < b.name;
  });
  return list;
}

}  // namespace warden
