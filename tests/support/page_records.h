// The records of a page of one image: the paper of the image's size, the
// image (one channel code, 720 dpi) and one conversion of it to every ink.
// The records point at the codes they own, so they are neither copied nor
// moved.
#pragma once

#include <cstdint>

#include "kolo/kolocore.h"

namespace kolo_test {

struct PageRecords {
  int32_t channel;
  int32_t all_inks = KOLO_CH_SRC_ALL_INKS;
  BASE_INFO base{};
  IMAGE_INFO image{};
  CONV_INFO conv{};

  PageRecords(int32_t width, int32_t height, int32_t data_type, int32_t channel_code, int32_t bytes_per_pixel,
              int32_t color_reproduction)
      : channel(channel_code) {
    image.image_res_x = 720;
    image.image_res_y = 720;
    image.image_size_x = width;
    image.image_size_y = height;
    image.data_type = data_type;
    image.data_ch_num = 1;
    image.p_data_ch_code = &channel;
    image.bytes_for_next_pixel = bytes_per_pixel;
    base.paper_size_x = width;
    base.paper_size_y = height;
    conv.image_index = 0;
    conv.out_ink_num = 1;
    conv.p_out_ink_code = &all_inks;
    conv.color_reproduction = color_reproduction;
  }
  PageRecords(const PageRecords&) = delete;
  PageRecords& operator=(const PageRecords&) = delete;
};

}  // namespace kolo_test
