/*
 * Builds UCI options and turns each one into the text line a GUI reads. The constructors only
 * store what they are given; toString later picks the layout from the type code, which also
 * decides which stored fields appear. Options share no state with one another.
 */
#include "uci/UciOption.h"

#include "core/StringUtil.h"

UciOption::UciOption()
    : name(), type(OPTION_STRING), value(), defaultValue(), min(0), max(0), vars() {}

UciOption::UciOption(const std::string& name, int32_t type, const std::string& value,
                     const std::string& defaultValue)
    : name(name), type(type), value(value), defaultValue(defaultValue), min(0), max(0), vars() {}

UciOption::UciOption(const std::string& name, int32_t type, const std::string& value,
                     const std::string& defaultValue, int32_t min, int32_t max,
                     const std::string& vars)
    : name(name),
      type(type),
      value(value),
      defaultValue(defaultValue),
      min(min),
      max(max),
      vars(vars) {}

// The line shows the default, never the current value: a GUI that asks "uci" again after a
// "setoption" must see the same option lines as at start-up.
std::string UciOption::toString() const {
    const std::string head = "option name " + name + " type ";
    // A negative type becomes a large unsigned number here, so it ends in the default branch like
    // other unknown codes.
    switch (static_cast<uint32_t>(type)) {
        case OPTION_STRING:
            return head + "string default " + defaultValue;
        case OPTION_SPIN:
            // The Hash option from main gives "option name Hash type spin default 128 min 1 max
            // 4096".
            return head + "spin default " + defaultValue + " min " + StringUtil::toString(min) +
                   " max " + StringUtil::toString(max);
        case OPTION_COMBO:
            // vars is appended verbatim, so it must already contain the "var" keyword before each
            // choice.
            return head + "combo default " + defaultValue + "  " + vars;
        case OPTION_CHECK:
            return head + "check default " + defaultValue;
        case OPTION_BUTTON:
            return head + "button ";
        default:
            return " ";
    }
}
