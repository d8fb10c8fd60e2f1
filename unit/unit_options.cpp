/*
 * Parses the virtual unit's command-line options into UnitOptions. ParseUnitOption looks at one
 * argument, takes its value attached with '=' or from the next argument through TakeOptionValue,
 * and hands it to the parser for that option; fault rules go through ParseFaultRule, which splits
 * KIND:RANGE:ACTION and checks each part in turn. Failures are reported by return value, never
 * thrown, and the index moves past an option only when it was taken.
 */
#include "unit/unit_options.h"

#include <array>
#include <charconv>
#include <string_view>
#include <utility>

namespace vessa::unit {
namespace {

// The command names accepted by fault rules and service times; ParseKind looks only here.
constexpr std::array<std::pair<std::string_view, CommandKind>, 6> kKindNames = {{
    {"identity", CommandKind::kIdentity},
    {"enter", CommandKind::kEnter},
    {"read", CommandKind::kRead},
    {"erase", CommandKind::kErase},
    {"write", CommandKind::kWrite},
    {"finish", CommandKind::kFinish},
}};

template <typename Number>
std::optional<Number> ParseNumber(std::string_view text, int base = 10) {
  Number value{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  // The whole text must be one number: "12x" and "" both give nothing, and so does a value too
  // large for Number.
  if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

std::optional<CommandKind> ParseKind(std::string_view text) {
  for (const auto& [name, kind] : kKindNames) {
    if (name == text) return kind;
  }
  return std::nullopt;
}

bool ParseRange(std::string_view text, FaultRule& rule) {
  const auto dash = text.find('-');
  // Without a dash the range is one occurrence: "3" gives 3 to 3, "2-5" gives 2 to 5; "0", "5-2"
  // and "2-" are refused.
  const auto first = ParseNumber<std::uint32_t>(text.substr(0, dash));
  const auto last =
      dash == std::string_view::npos ? first : ParseNumber<std::uint32_t>(text.substr(dash + 1));
  if (!first || !last || *first == 0 || *last < *first) return false;
  rule.first = *first;
  rule.last = *last;
  return true;
}

bool ParseDelay(std::string_view text, FaultRule& rule) {
  constexpr std::string_view kDelayPrefix = "delay=";
  if (!text.starts_with(kDelayPrefix)) return false;
  const auto delay = ParseNumber<std::uint32_t>(text.substr(kDelayPrefix.size()));
  if (!delay) return false;
  rule.delayMs = *delay;
  return true;
}

bool ParseBaseAction(std::string_view text, FaultRule& rule) {
  constexpr std::string_view kErrorPrefix = "error=";
  if (text == "drop") {
    rule.action = FaultAction::kDrop;
  } else if (text == "corrupt" || text == "nodata") {
    // Only a read reply carries a checksum and data the host checks.
    if (rule.kind != CommandKind::kRead) return false;
    rule.action = text == "corrupt" ? FaultAction::kCorrupt : FaultAction::kNoData;
  } else if (text == "duplicate") {
    rule.action = FaultAction::kDuplicate;
  } else if (text.starts_with(kErrorPrefix)) {
    // Codes up to 0xFF: a garbled cable can deliver a result byte that no
    // well-formed message carries.
    const auto code = ParseNumber<std::uint32_t>(text.substr(kErrorPrefix.size()));
    if (!code || *code > 0xFF) return false;
    rule.action = FaultAction::kError;
    rule.code = static_cast<std::uint8_t>(*code);
  } else if (ParseDelay(text, rule)) {
    rule.action = FaultAction::kDelay;
  } else {
    return false;
  }
  return true;
}

// ACTION[,delay=MS]: any answer can also be made late.
bool ParseAction(std::string_view text, FaultRule& rule) {
  const auto comma = text.find(',');
  if (!ParseBaseAction(text.substr(0, comma), rule)) return false;
  if (comma == std::string_view::npos) return true;
  // Drop sends no answer and delay is already a delay, so neither takes a trailing delay;
  // "error=3,delay=50" sets action kError, code 3 and delayMs 50.
  if (rule.action == FaultAction::kDrop || rule.action == FaultAction::kDelay) return false;
  return ParseDelay(text.substr(comma + 1), rule);
}

// "realistic", or "KIND=MS" setting that kind's time.
bool ParseServiceTime(std::string_view text, UnitOptions& options) {
  if (text == "realistic") {
    options.flashTimes = true;
    return true;
  }
  const auto equals = text.find('=');
  if (equals == std::string_view::npos) return false;
  const auto kind = ParseKind(text.substr(0, equals));
  const auto ms = ParseNumber<std::uint32_t>(text.substr(equals + 1));
  if (!kind || !ms) return false;
  // A later setting for the same kind replaces the earlier one.
  options.serviceTime[*kind] = std::chrono::milliseconds(*ms);
  return true;
}

std::optional<protocol::Identity> ParseIdentity(std::string_view text) {
  constexpr std::size_t kHexDigits = 8;
  if (text.size() != kHexDigits) return std::nullopt;
  protocol::Identity identity{};
  for (std::size_t i = 0; i < identity.size(); ++i) {
    // Byte i comes from hex digits 2i and 2i+1: "7F01..." gives 0x7F, then 0x01; a pair above 7F
    // refuses the whole identity.
    const auto byte = ParseNumber<std::uint32_t>(text.substr(2 * i, 2), 16);
    // The unit sends these bytes inside SysEx messages, where data bytes have 7 bits.
    if (!byte || *byte > 0x7F) return std::nullopt;
    identity[i] = static_cast<std::uint8_t>(*byte);
  }
  return identity;
}

}  // namespace

std::optional<FaultRule> ParseFaultRule(const std::string& text) {
  const std::string_view rest(text);
  const auto firstColon = rest.find(':');
  // If the first find fails, firstColon + 1 wraps to 0; the check below refuses that case before
  // either position is used.
  const auto secondColon = rest.find(':', firstColon + 1);
  if (firstColon == std::string_view::npos || secondColon == std::string_view::npos) {
    return std::nullopt;
  }
  const auto kind = ParseKind(rest.substr(0, firstColon));
  if (!kind) return std::nullopt;
  // ParseBaseAction reads rule.kind to allow corrupt and nodata only for reads, so the kind goes
  // in before the action is parsed; range and action fill in the rest.
  FaultRule rule{*kind, 0, 0, FaultAction::kDrop};
  if (!ParseRange(rest.substr(firstColon + 1, secondColon - firstColon - 1), rule)) {
    return std::nullopt;
  }
  if (!ParseAction(rest.substr(secondColon + 1), rule)) return std::nullopt;
  return rule;
}

OptionWord SplitOptionWord(const std::string& word) {
  const auto equals = word.find('=');
  // Only a word starting with "--" and holding '=' is split, at its first '=': "--trace=a=b" gives
  // name "--trace" and value "a=b"; "--trace" or "x=y" stays whole, with no value.
  if (!word.starts_with("--") || equals == std::string::npos) return {word, std::nullopt};
  return {word.substr(0, equals), word.substr(equals + 1)};
}

std::optional<std::string> TakeOptionValue(const std::vector<std::string>& args, std::size_t& index,
                                           std::string& error) {
  OptionWord word = SplitOptionWord(args[index]);
  // "--trace=" is a value forgotten, not a file with an empty name.
  if (word.attachedValue && !word.attachedValue->empty()) {
    ++index;
    return std::move(word.attachedValue);
  }
  // "--trace=" and a final "--trace" fail; "--trace out.txt" takes the next word whatever it
  // holds, even one starting with "--".
  if (word.attachedValue || index + 1 >= args.size()) {
    error = word.name + " needs a value";
    return std::nullopt;
  }
  index += 2;
  return args[index - 1];
}

bool ParseUnitOption(const std::vector<std::string>& args, std::size_t& index, UnitOptions& options,
                     std::string& error) {
  // A false return with `error` still empty means the word is none of these options, so the caller
  // can try it elsewhere; with `error` set it was one of them but malformed.
  error.clear();
  const OptionWord word = SplitOptionWord(args[index]);
  const std::string& option = word.name;
  if (option == "--preload") {
    if (word.attachedValue) {
      error = option + " takes no value";
      return false;
    }
    options.preload = true;
    ++index;
    return true;
  }
  const bool takesValue = option == "--identity" || option == "--fault" ||
                          option == "--service-time" || option == "--trace" ||
                          option == "--dump-flash";
  if (!takesValue) return false;
  // The value is taken on a copy of the index, so a rejected value leaves `index` at the option.
  std::size_t next = index;
  const auto value = TakeOptionValue(args, next, error);
  if (!value) return false;
  if (option == "--identity") {
    const auto identity = ParseIdentity(*value);
    if (!identity) {
      error = "--identity takes four 7-bit bytes as eight hex digits, e.g. 6E000200";
      return false;
    }
    options.identity = *identity;
  } else if (option == "--fault") {
    const auto rule = ParseFaultRule(*value);
    if (!rule) {
      error = "bad fault rule '" + *value + "' (KIND:N[-M]:ACTION)";
      return false;
    }
    options.faults.push_back(*rule);
  } else if (option == "--service-time") {
    if (!ParseServiceTime(*value, options)) {
      error = "bad service time '" + *value + "' (KIND=MS or realistic)";
      return false;
    }
  } else if (option == "--trace") {
    options.traceFile = *value;
  } else {
    // Only --dump-flash is left here of the five options takesValue accepts.
    options.dumpFlashFile = *value;
  }
  index = next;
  return true;
}

const char* UnitOptionsUsage() {
  return "  --identity HEX8      identity bytes of the unit (default 6E000200)\n"
         "  --preload            flash starts holding the images at their plan addresses\n"
         "  --fault KIND:N[-M]:ACTION   repeatable; KIND identity|enter|read|erase|write|finish,\n"
         "                       N..M its occurrences from 1, ACTION "
         "drop|error=CODE|corrupt|nodata|duplicate|delay=MS,\n"
         "                       any but drop and delay optionally followed by ,delay=MS\n"
         "  --service-time KIND=MS  repeatable; the unit works MS on each command of KIND\n"
         "                       before it answers, one command at a time (default 0)\n"
         "  --service-time realistic  erases and writes also take a NOR flash's typical\n"
         "                       erase and program times for their region\n"
         "  --dump-flash FILE    write the flash to FILE at the end\n";
}

}  // namespace vessa::unit
