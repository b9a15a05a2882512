#include "zelvo/zelvo-tiled/src/error.hpp"

#include <fmt/format.h>

#include <array>
#include <utility>

namespace zelvo_tiled {

namespace {

struct Labels {
  std::string_view english;
  std::string_view arabic;
};

// Indexed by Resource.
constexpr std::array<Labels, 10> kLabels = {{
    {"Working RAM", "ذاكرة العمل"},
    {"Result and History storage", "تخزين النتيجة والتراجع"},
    {"Scratch quota", "حصة التخزين المؤقت"},
    {"Physical disk free space", "مساحة القرص الفعلية"},
    {"Metadata", "البيانات الوصفية"},
    {"GPU memory", "ذاكرة المعالج الرسومي"},
    {"Unavailable storage", "التخزين غير المتاح"},
    {"Corrupt storage", "التخزين التالف"},
    {"Operation complexity", "تعقيد العملية"},
    {"Geometry limits", "حدود الأبعاد"},
}};

const Labels& labels(Resource resource) {
  return kLabels[static_cast<std::size_t>(resource)];
}

template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};

}  // namespace

std::string_view english_label(Resource resource) { return labels(resource).english; }

std::string_view arabic_label(Resource resource) { return labels(resource).arabic; }

std::string ResourceError::message() const {
  return fmt::format("{} needs {} bytes/units of {}; {} available. {}", operation, needed,
                     english_label(resource), available, remedy);
}

std::string ResourceError::arabic_message() const {
  return fmt::format(
      "تحتاج العملية {} إلى {} بايت/وحدة من {}؛ المتاح {}. حرّر المورد المطلوب أو غيّر الحد أو "
      "اختر مساراً مدعوماً.",
      operation, needed, arabic_label(resource), available);
}

Error Error::resource(Resource resource, std::uint64_t needed, std::uint64_t available,
                      std::string operation) {
  return {ResourceError{resource, needed, available, std::move(operation),
                        std::string(kLibraryRemedy)}};
}

std::string Error::message() const {
  // Text payloads are quoted and escaped by fmt's debug form ("{:?}").
  return std::visit(
      Overloaded{
          [](const ResourceError& e) { return e.message(); },
          [](const Overflow& e) { return fmt::format("Overflow({:?})", e.quantity); },
          [](const Invalid& e) { return fmt::format("Invalid({:?})", e.message); },
          [](const Cancelled&) { return std::string("Cancelled"); },
          [](const StaleRevision&) { return std::string("StaleRevision"); },
          [](const Incomplete& e) {
            return fmt::format("Incomplete {{ expected: {}, completed: {} }}", e.expected,
                               e.completed);
          },
          [](const OutOfOrder&) { return std::string("OutOfOrder"); },
          [](const Poisoned&) { return std::string("Poisoned"); },
      },
      value);
}

}  // namespace zelvo_tiled
