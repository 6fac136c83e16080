#include "tests/core/s4_fixture.h"

#include <gtest/gtest.h>

#include <cstring>

#ifndef KOLO_S4_PMI
#error "KOLO_S4_PMI names the generated print-mode information"
#endif

namespace kolo_test {

std::string S4PmiPath() { return KOLO_S4_PMI; }

S4Params::S4Params() {
  table.SetStore(&store);
  table.SetReader(&reader);
  EXPECT_EQ(reader.LoadFiles(KOLO_S4_PMI, nullptr), KOLO_OK) << KOLO_S4_PMI;
  std::vector<PARAM_TEXT_VALUE> paths;
  std::vector<PARAM_INT_VALUE> ints;
  EXPECT_EQ(table.Initialize(&paths, &ints), KOLO_OK) << table.Message();
}

void S4Params::Set(int32_t id, const std::vector<int32_t>& values) {
  EXPECT_EQ(table.SetValue(id, values.empty() ? nullptr : values.data(),
                           static_cast<int32_t>(values.size()), 0),
            KOLO_OK)
      << "id 0x" << std::hex << id;
}

void S4Params::Poke(int32_t id, int32_t value) {
  PARAM_ENTRY* e = store.FindEntry(id);
  ASSERT_NE(e, nullptr);
  ASSERT_EQ(ParamElementBytes(e->type), 4);
  ASSERT_GT(e->count, 0);
  std::memcpy(e->values, &value, sizeof(value));
}

void S4Params::Wire(CPRTInfoSet* page, int32_t spool_type) {
  page->SetParamTable(&table, &store, &reader);
  page->SetSpoolType(spool_type);
}

TestPage TestPage::Rgb(int32_t width, int32_t height) {
  TestPage p;
  p.base.paper_size_id = 0;
  p.base.paper_size_x = 1000;
  p.base.paper_size_y = 1000;
  IMAGE_INFO image{};
  image.image_res_x = 720;
  image.image_res_y = 720;
  image.image_size_x = width;
  image.image_size_y = height;
  image.data_type = KOLO_DATA_TYPE_RGB;
  image.bytes_for_next_pixel = 3;
  p.AddImage(image, {KOLO_CH_RGB});
  p.AddConv(0, {KOLO_CH_SRC_ALL_INKS});
  return p;
}

void TestPage::AddImage(const IMAGE_INFO& image, const std::vector<int32_t>& codes) {
  images.push_back(image);
  images.back().data_ch_num = static_cast<int32_t>(codes.size());
  channel_codes.push_back(codes);
  Link();
}

void TestPage::AddConv(int32_t image, const std::vector<int32_t>& inks) {
  CONV_INFO conv{};
  conv.image_index = image;
  conv.out_ink_num = static_cast<int32_t>(inks.size());
  convs.push_back(conv);
  ink_codes.push_back(inks);
  Link();
}

void TestPage::Link() {
  for (size_t i = 0; i < images.size() && i < channel_codes.size(); ++i)
    images[i].p_data_ch_code = channel_codes[i].data();
  for (size_t i = 0; i < convs.size() && i < ink_codes.size(); ++i)
    convs[i].p_out_ink_code = ink_codes[i].data();
}

KOLO_RESULT TestPage::SetInto(CPRTInfoSet& page) {
  return page.Set(&base, static_cast<int32_t>(images.size()), images.data(),
                  static_cast<int32_t>(convs.size()), convs.data());
}

}  // namespace kolo_test
