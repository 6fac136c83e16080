/* Sizes and field offsets of the public records, listed once so that the C
 * and the C++ compilers can be asked for the same numbers. */
#ifndef KOLO_TESTS_RECORDS_LAYOUT_H
#define KOLO_TESTS_RECORDS_LAYOUT_H

#include <stddef.h>

/* The order is part of the contract, because the two languages' results are compared entry by
   entry: index 0 is sizeof(BASE_INFO) in both. A new entry added here reaches both sides at once,
   and the C function derives its count from the array. The record types must be defined where the
   macro is expanded, not where this header is included. The cast on the last entry gives the ink
   limit the same type as the sizes and offsets. */
#define KOLO_RECORDS_LAYOUT_LIST                                                             \
  sizeof(BASE_INFO), offsetof(BASE_INFO, paper_size_y), offsetof(BASE_INFO, p_out_group_info), \
      offsetof(BASE_INFO, color_conv_ch_info_num), offsetof(BASE_INFO, p_color_conv_ch_info),  \
      sizeof(OUTGROUP), offsetof(OUTGROUP, p_out_ink_code), offsetof(OUTGROUP, use_conv_num),  \
      offsetof(OUTGROUP, p_use_conv_index), sizeof(CCC), offsetof(CCC, p_conv_info_index),     \
      offsetof(CCC, p_color_conv_ch_value), sizeof(IMAGE_INFO), offsetof(IMAGE_INFO, data_type), \
      offsetof(IMAGE_INFO, p_data_ch_code), offsetof(IMAGE_INFO, bytes_for_next_pixel),        \
      sizeof(CONV_INFO), offsetof(CONV_INFO, p_out_ink_code), offsetof(CONV_INFO, color_reproduction), \
      offsetof(CONV_INFO, p_custom_param), sizeof(KOLO_CUSTOM_PARAM),                          \
      offsetof(KOLO_CUSTOM_PARAM, the_value), sizeof(RECT_INFO), offsetof(RECT_INFO, bottom),  \
      sizeof(AREA_INFO), offsetof(AREA_INFO, clip_rect), sizeof(BANDBMP_INFO),                 \
      offsetof(BANDBMP_INFO, bytes_for_next_line), offsetof(BANDBMP_INFO, area_info_index),    \
      sizeof(BANDBMP_INFO2), offsetof(BANDBMP_INFO2, bytes_for_next_line),                     \
      offsetof(BANDBMP_INFO2, area_info_index), (size_t)KOLO_INK_NUM_MAX

#endif
