/*
 * Turns a RunRecord into one line of JSON and appends it to the shared log file. RunRecordJson
 * builds the line field by field in a fixed order. Every text goes through AppendString, which
 * escapes ASCII quoting and control characters and checks each non-ASCII run with
 * Utf8SequenceLength, replacing bytes that fail the check. AppendRunRecord hands the finished line
 * to a locked append.
 */
#include "engine/run_log.h"

#include <cstdio>

#include "platform/locked_append.h"

namespace vessa::engine {
namespace {

// Appended in place of each byte that begins no well-formed sequence.
constexpr const char* kReplacementCharacter = "\xEF\xBF\xBD";

// The length of the well-formed UTF-8 sequence at `at`, or 0 when the bytes
// there are not one (a stray continuation byte, an overlong form, a
// surrogate, past U+10FFFF, or cut short).
std::size_t Utf8SequenceLength(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  std::size_t length = 0;
  // These bound the second byte. The lead bytes E0, ED, F0 and F4 narrow them to reject overlong
  // forms, surrogates and values past U+10FFFF.
  unsigned char secondLow = 0x80;
  unsigned char secondHigh = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) secondLow = 0xA0;
    if (lead == 0xED) secondHigh = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) secondLow = 0x90;
    if (lead == 0xF4) secondHigh = 0x8F;
  } else {
    return 0;
  }
  // Checked before any following byte is read, so a sequence cut off by the end of the text never
  // indexes past it.
  if (at + length > text.size()) return 0;
  if (byte(at + 1) < secondLow || byte(at + 1) > secondHigh) return 0;
  for (std::size_t i = 2; i < length; ++i) {
    if (byte(at + i) < 0x80 || byte(at + i) > 0xBF) return 0;
  }
  return length;
}

void AppendEscapedAscii(std::string& out, char c) {
  switch (c) {
    case '"':
      out += "\\\"";
      return;
    case '\\':
      out += "\\\\";
      return;
    case '\n':
      out += "\\n";
      return;
    case '\r':
      out += "\\r";
      return;
    case '\t':
      out += "\\t";
      return;
    case '\b':
      out += "\\b";
      return;
    case '\f':
      out += "\\f";
      return;
    default:
      break;
  }
  const auto code = static_cast<unsigned char>(c);
  // DEL is valid JSON as it stands, but a terminal showing the log would act on it.
  if (code < 0x20 || code == 0x7F) {
    char escaped[8];
    std::snprintf(escaped, sizeof escaped, "\\u%04x", code);
    out += escaped;
    return;
  }
  out += c;
}

void AppendString(std::string& out, std::string_view text) {
  out += '"';
  for (std::size_t at = 0; at < text.size();) {
    if (static_cast<unsigned char>(text[at]) < 0x80) {
      AppendEscapedAscii(out, text[at]);
      ++at;
      continue;
    }
    const std::size_t length = Utf8SequenceLength(text, at);
    // For E0 80 80, the second byte 80 is below A0, so the lead becomes one replacement character.
    // Each following 80 is a stray continuation and becomes another, giving three in all.
    if (length == 0) {
      out += kReplacementCharacter;
      // Only one byte is skipped, so a valid sequence right after a bad lead is still kept.
      ++at;
      continue;
    }
    out.append(text.substr(at, length));
    at += length;
  }
  out += '"';
}

// UTC, to the millisecond: "2026-11-02T08:15:04.250Z".
std::string IsoUtc(std::chrono::system_clock::time_point time) {
  using namespace std::chrono;
  const auto milliseconds = time_point_cast<std::chrono::milliseconds>(time);
  // Flooring to the day gives midnight even for times before the epoch. The remainder is the time
  // of day that hh_mm_ss splits, with subseconds in milliseconds because of the cast.
  const auto day = floor<days>(milliseconds);
  const year_month_day date(day);
  const hh_mm_ss clock(milliseconds - day);
  char text[40];
  std::snprintf(
      text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02d.%03dZ", static_cast<int>(date.year()),
      static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
      static_cast<int>(clock.hours().count()), static_cast<int>(clock.minutes().count()),
      static_cast<int>(clock.seconds().count()), static_cast<int>(clock.subseconds().count()));
  return text;
}

std::string IdentityText(const protocol::Identity& identity) {
  char text[16];
  std::snprintf(text, sizeof text, "%02X %02X %02X %02X", identity[0], identity[1], identity[2],
                identity[3]);
  return text;
}

}  // namespace

std::string RunRecordJson(const RunRecord& record) {
  std::string line = "{\"start\":";
  AppendString(line, IsoUtc(record.start));
  line += ",\"instance\":";
  // Zero means the run took no instance number, and it is written as JSON null.
  line += record.instanceNumber > 0 ? std::to_string(record.instanceNumber) : "null";
  line += ",\"in_port\":";
  AppendString(line, record.inPort);
  line += ",\"out_port\":";
  AppendString(line, record.outPort);
  line += ",\"identity\":";
  if (record.identity) {
    AppendString(line, IdentityText(*record.identity));
  } else {
    line += "null";
  }
  line += ",\"boot_area_written\":";
  line += record.bootAreaWritten ? "true" : "false";
  line += ",\"result\":";
  AppendString(line, record.result);
  line += ",\"duration_ms\":" + std::to_string(record.duration.count());
  line += ",\"resends\":" + std::to_string(record.resends);
  line += ",\"timeouts\":" + std::to_string(record.timeouts);
  line += '}';
  return line;
}

bool AppendRunRecord(const std::filesystem::path& file, const RunRecord& record,
                     std::string& error) {
  // The whole line is built before the append, so it goes to the file in one call.
  return platform::AppendLineLocked(file, RunRecordJson(record), error);
}

}  // namespace vessa::engine
