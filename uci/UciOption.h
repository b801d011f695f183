/*
 * Stores an option's texts, type code and bounds, which the setters overwrite without checking
 * them against each other. Keeping the value between min and max is therefore up to the caller.
 */
#pragma once
// One UCI option and the text of its "option name ..." line.
#include <cstdint>
#include <string>

typedef int32_t UciOptionType;
enum : int32_t {
    OPTION_STRING = 0,
    OPTION_SPIN = 1,
    OPTION_COMBO = 2,
    OPTION_CHECK = 3,
    OPTION_BUTTON = 4
};

class UciOption {
public:
    UciOption();
    UciOption(const std::string& name, int32_t type, const std::string& value,
              const std::string& defaultValue);
    UciOption(const std::string& name, int32_t type, const std::string& value,
              const std::string& defaultValue, int32_t min, int32_t max, const std::string& vars);
    virtual ~UciOption() {}

    std::string toString() const;

    std::string getName() const { return name; }
    void setName(const std::string& text) { name = text; }
    int32_t getType() const { return type; }
    // The parameter hides the field of the same name, so this changes type and leaves the option's
    // value alone.
    void setType(int32_t value) { type = value; }
    std::string getValue() const { return value; }
    void setValue(const std::string& text) { value = text; }
    std::string getDefaultValue() const { return defaultValue; }
    void setDefaultValue(const std::string& text) { defaultValue = text; }
    int32_t getMin() const { return min; }
    void setMin(int32_t v) { min = v; }
    int32_t getMax() const { return max; }
    void setMax(int32_t v) { max = v; }
    std::string getVars() const { return vars; }
    void setVars(const std::string& text) { vars = text; }

private:
    std::string name;
    int32_t type;
    // Held as text whatever the type, so a spin has "128" here, not a number.
    std::string value;
    std::string defaultValue;
    // Both bounds are printed for spins only; constructors that take no bounds leave them at 0.
    int32_t min;
    int32_t max;
    std::string vars;
};
