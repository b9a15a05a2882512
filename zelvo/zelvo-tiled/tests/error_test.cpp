#include "zelvo/zelvo-tiled/src/error.hpp"

#include <gtest/gtest.h>

#include <string>

namespace zelvo_tiled {
namespace {

TEST(TiledResourceLabels, EveryResourceInBothLanguages) {
  struct Row {
    Resource resource;
    const char* english;
    const char* arabic;
  };
  const Row rows[] = {
      {Resource::WorkingRam, "Working RAM", "ذاكرة العمل"},
      {Resource::PersistentStorage, "Result and History storage", "تخزين النتيجة والتراجع"},
      {Resource::ScratchQuota, "Scratch quota", "حصة التخزين المؤقت"},
      {Resource::PhysicalDisk, "Physical disk free space", "مساحة القرص الفعلية"},
      {Resource::Metadata, "Metadata", "البيانات الوصفية"},
      {Resource::GpuMemory, "GPU memory", "ذاكرة المعالج الرسومي"},
      {Resource::UnavailableStorage, "Unavailable storage", "التخزين غير المتاح"},
      {Resource::CorruptStorage, "Corrupt storage", "التخزين التالف"},
      {Resource::Complexity, "Operation complexity", "تعقيد العملية"},
      {Resource::Geometry, "Geometry limits", "حدود الأبعاد"},
  };
  int index = 0;
  for (const Row& row : rows) {
    EXPECT_EQ(static_cast<int>(row.resource), index++);
    EXPECT_EQ(english_label(row.resource), row.english);
    EXPECT_EQ(arabic_label(row.resource), row.arabic);
  }
}

TEST(TiledResourceError, EnglishAndArabicTexts) {
  const Error error = Error::resource(Resource::GpuMemory, 4'096, 1'024, "Upscale");
  EXPECT_EQ(error.message(),
            "Upscale needs 4096 bytes/units of GPU memory; 1024 available. Release competing "
            "work, increase this resource limit, or select a supported bounded adapter.");
  EXPECT_EQ(error.resource_error()->arabic_message(),
            "تحتاج العملية Upscale إلى 4096 بايت/وحدة من ذاكرة المعالج الرسومي؛ المتاح 1024. "
            "حرّر المورد المطلوب أو غيّر الحد أو اختر مساراً مدعوماً.");

  // A caller's own remedy replaces the library's in English only.
  ResourceError own{Resource::Geometry, 1, 0, "Crop", "Make the crop smaller."};
  EXPECT_EQ(own.message(),
            "Crop needs 1 bytes/units of Geometry limits; 0 available. Make the crop smaller.");
  EXPECT_EQ(own.arabic_message(),
            "تحتاج العملية Crop إلى 1 بايت/وحدة من حدود الأبعاد؛ المتاح 0. حرّر المورد المطلوب "
            "أو غيّر الحد أو اختر مساراً مدعوماً.");
}

TEST(TiledError, OtherVariantsReadAsDebugNotation) {
  struct Row {
    Error error;
    const char* text;
  };
  const Row rows[] = {
      {Error::overflow("aggregate work"), "Overflow(\"aggregate work\")"},
      {Error::invalid("empty operation or budget"), "Invalid(\"empty operation or budget\")"},
      {Error::invalid("say \"hi\"\\\n"), "Invalid(\"say \\\"hi\\\"\\\\\\n\")"},
      {Error{Cancelled{}}, "Cancelled"},
      {Error{StaleRevision{}}, "StaleRevision"},
      {Error{Incomplete{3, 1}}, "Incomplete { expected: 3, completed: 1 }"},
      {Error{OutOfOrder{}}, "OutOfOrder"},
      {Error{Poisoned{}}, "Poisoned"},
  };
  for (const Row& row : rows) EXPECT_EQ(row.error.message(), row.text);
}

}  // namespace
}  // namespace zelvo_tiled
