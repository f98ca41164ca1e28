#include "number_format.h"

#include "format_code.h"
#include "general_format.h"
#include "section_renderers.h"

#include <cmath>

namespace brindlemark::numfmt {

struct NumberFormat::Compiled : detail::CompiledFormat {
    explicit Compiled(detail::CompiledFormat parsed) : detail::CompiledFormat(std::move(parsed)) {}
};

namespace {

using detail::Section;
using detail::SectionKind;

// What a value without a section to show it, or a date out of range, displays.
constexpr std::string_view kNotShowable = "###########";

struct Choice {
    const Section* section = nullptr;
    bool showsSign = true;
};

// Without conditions: one section shows everything; two split at zero (the second shows
// negatives without their sign); three give zero its own. With conditions the sections
// are tried in order, a section without one taking what the usual split gives it, the
// last one taking whatever is left.
Choice chooseSection(const std::vector<Section>& sections, double value) {
    std::size_t count = sections.size();
    bool conditional = false;
    for (const Section& section : sections)
        conditional = conditional || section.condition.present();
    if (!conditional) {
        if (count == 1) return {&sections[0], true};
        if (value < 0) return {&sections[1], false};
        if (count == 3 && value == 0) return {&sections[2], true};
        return {&sections[0], true};
    }
    for (std::size_t i = 0; i < count; ++i) {
        const Section& section = sections[i];
        if (section.condition.present()) {
            if (section.condition.matches(value))
                return {&section, count == 1 || !section.condition.onlyNegatives()};
        } else if (i + 1 == count) {
            return {&section, true};
        } else if (i == 0 ? (count == 3 ? value > 0 : value >= 0) : value < 0) {
            return {&section, i == 0};
        }
    }
    return {};
}

} // namespace

namespace detail {

bool Condition::matches(double value) const {
    switch (op) {
    case Op::Less:
        return value < threshold;
    case Op::LessEqual:
        return value <= threshold;
    case Op::Greater:
        return value > threshold;
    case Op::GreaterEqual:
        return value >= threshold;
    case Op::Equal:
        return value == threshold;
    case Op::NotEqual:
        return value != threshold;
    case Op::None:
        return true;
    }
    return true;
}

bool Condition::onlyNegatives() const {
    return (op == Op::Less && threshold <= 0) || (op == Op::LessEqual && threshold < 0) ||
           (op == Op::Equal && threshold < 0);
}

} // namespace detail

NumberFormat::NumberFormat(std::shared_ptr<const Compiled> compiled)
    : compiled_(std::move(compiled)) {}
NumberFormat::NumberFormat(NumberFormat&&) noexcept = default;
NumberFormat& NumberFormat::operator=(NumberFormat&&) noexcept = default;
NumberFormat::~NumberFormat() = default;

NumberFormat NumberFormat::compile(std::string_view formatCode) {
    return NumberFormat(std::make_shared<const Compiled>(detail::parseFormatCode(formatCode)));
}

const NumberFormat& NumberFormat::general() {
    static const NumberFormat instance = compile("General");
    return instance;
}

FormatKind NumberFormat::kind() const {
    return compiled_->kind;
}

std::string NumberFormat::format(double value, const NumberLocale& locale, DateSystem dates) const {
    std::string out;
    if (!std::isfinite(value)) return "#NUM!";
    if (value == 0) value = 0.0; // a stored -0 is plain zero
    Choice choice = chooseSection(compiled_->numberSections, value);
    if (choice.section == nullptr) return std::string(kNotShowable);
    const Section& section = *choice.section;
    double magnitude = std::fabs(value);
    bool negative = value < 0 && choice.showsSign;
    switch (section.kind) {
    case SectionKind::Empty:
        break;
    case SectionKind::DateTime:
        if (negative || !detail::appendDateTimeSection(out, section, magnitude, locale, dates))
            return std::string(kNotShowable);
        break;
    case SectionKind::Text:
        detail::appendTextSection(out, section, {});
        break;
    default:
        // The sign follows the value, not the rounded digits: -0.4 under "0" shows "-0".
        if (negative) out += '-';
        detail::appendNumberSection(out, section, magnitude, locale);
        break;
    }
    return out;
}

std::string NumberFormat::formatText(std::string_view text) const {
    if (!compiled_->textSection) return std::string(text);
    std::string out;
    detail::appendTextSection(out, *compiled_->textSection, text);
    return out;
}

} // namespace brindlemark::numfmt
