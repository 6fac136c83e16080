/* Public job and band records of the rendering core. Included by kolocore.h;
 * C-compatible.
 *
 * The host describes each page with one BASE_INFO, an array of IMAGE_INFO and
 * an array of CONV_INFO (with the OUTGROUP, CCC and KOLO_CUSTOM_PARAM records
 * hanging from them), and each band with AREA_INFO and BANDBMP_INFO or
 * BANDBMP_INFO2 records. The host owns every record and array; the core reads
 * them only during the call that receives them and works from its own copies.
 *
 * The records are plain C structs with natural alignment: every integer is
 * 32 bits, every pointer is as wide as an address. */
#ifndef KOLO_KOLO_RECORDS_H
#define KOLO_KOLO_RECORDS_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Most channel codes an image, a conversion or an output group carries. */
#define KOLO_INK_NUM_MAX 20

/* IMAGE_INFO.data_type. The negative values -1 to -4 are the same types with
 * 16-bit samples. */
#define KOLO_DATA_TYPE_RGB          1
#define KOLO_DATA_TYPE_CMYK         2
#define KOLO_DATA_TYPE_INK_DIRECT   3
#define KOLO_DATA_TYPE_MONO         4
#define KOLO_DATA_TYPE_RGB16        (-1)
#define KOLO_DATA_TYPE_CMYK16       (-2)
#define KOLO_DATA_TYPE_INK_DIRECT16 (-3)
#define KOLO_DATA_TYPE_MONO16       (-4)
#define KOLO_HALFTONE_DIRECT        8 /* already halftoned */

/* IMAGE_INFO.bytes_for_next_pixel of an already halftoned image. */
#define KOLO_HALFTONE_1BIT_PER_PIXEL (-1)
#define KOLO_HALFTONE_2BIT_PER_PIXEL (-2)

/* Channel codes (IMAGE_INFO.p_data_ch_code, and the ink codes of conversions
 * and output groups). */
#define KOLO_CH_TAG               3   /* object-class tag plane */
#define KOLO_CH_CCC               17  /* colour-convert channel (a CCC record's image) */
#define KOLO_CH_RGB               50  /* R, G, B */
#define KOLO_CH_CMYK              51  /* C, M, Y, K */
#define KOLO_CH_CMYK_EXTRA        52  /* C, M, Y, K and a fifth channel */
#define KOLO_CH_SRC_ALL_INKS      100 /* every source ink of the print mode */
#define KOLO_CH_SRC_COLOR_INKS    101 /* the colour source inks */
#define KOLO_CH_TINTED_WHITE_INKS 102 /* the tinted-white inks */
#define KOLO_CH_INK_FIRST         200 /* single ink codes run from here ... */
#define KOLO_CH_INK_LAST          3000 /* ... to here */

/* One output group (head split): the inks it prints and the conversions that
 * feed it. */
typedef struct OUTGROUP {
  int32_t out_ink_num;        /* 0 to 20 */
  int32_t* p_out_ink_code;    /* out_ink_num ink codes; group codes 100 to 102 expand */
  int32_t use_conv_num;       /* 1 to 200 */
  int32_t* p_use_conv_index;  /* indexes into the page's CONV_INFO array */
} OUTGROUP;

/* Colour-convert channel: the value of a one-channel image (code 17) selects,
 * pixel by pixel, which conversion prints there. */
typedef struct CCC {
  int32_t image_index;                 /* the image whose only channel is code 17 */
  int32_t color_conv_index_value_num;  /* entries in both arrays, >= 1 */
  int32_t* p_conv_info_index;          /* conversion indexes */
  int32_t* p_color_conv_ch_value;      /* the channel value (0 to 255) of each conversion */
} CCC;

/* Paper and output grouping of a page. */
typedef struct BASE_INFO {
  int32_t paper_size_id;           /* paper size code, >= 0 */
  int32_t paper_size_x;            /* >= 1; replaced by the value the core keeps */
  int32_t paper_size_y;            /* >= 1; replaced likewise */
  int32_t out_group_info_num;      /* 0 to 3; 0: one group of all inks and conversions */
  OUTGROUP* p_out_group_info;      /* may be null when the count is 0 */
  int32_t color_conv_ch_info_num;  /* 0 to 200 */
  CCC* p_color_conv_ch_info;       /* may be null when the count is 0 */
} BASE_INFO;

/* One source image of a page. */
typedef struct IMAGE_INFO {
  int32_t image_res_x;           /* >= 1 */
  int32_t image_res_y;           /* >= 1 */
  int32_t image_size_x;          /* pixels, >= 1 */
  int32_t image_size_y;          /* lines, >= 1 */
  int32_t data_type;             /* KOLO_DATA_TYPE_... or KOLO_HALFTONE_DIRECT */
  int32_t data_ch_num;           /* 1 to KOLO_INK_NUM_MAX */
  int32_t* p_data_ch_code;       /* data_ch_num channel codes (KOLO_CH_...) */
  int32_t bytes_for_next_pixel;  /* bytes between two pixels; -1 or -2 for halftoned images */
} IMAGE_INFO;

/* A per-conversion parameter override. */
typedef struct KOLO_CUSTOM_PARAM {
  int32_t param_id;  /* public parameter id */
  int32_t num;       /* number of values, >= 1 */
  void* the_value;   /* num values, typed like the parameter */
} KOLO_CUSTOM_PARAM;

/* One colour conversion: one image into a list of inks. */
typedef struct CONV_INFO {
  int32_t image_index;               /* the image this conversion reads */
  int32_t out_ink_num;               /* 1 to 20 */
  int32_t* p_out_ink_code;           /* output ink codes */
  int32_t color_reproduction;        /* one the print mode supports */
  int32_t custom_param_num;          /* >= 0 */
  KOLO_CUSTOM_PARAM* p_custom_param;
} CONV_INFO;

typedef struct RECT_INFO {
  int32_t left;
  int32_t top;
  int32_t right;
  int32_t bottom;
} RECT_INFO;

/* A band's rectangle on the page and the part of it to print (-1: unset). */
typedef struct AREA_INFO {
  RECT_INFO band_rect;
  RECT_INFO clip_rect;
} AREA_INFO;

/* The band of one image, channels interleaved pixel by pixel (KOLO_BandOut). */
typedef struct BANDBMP_INFO {
  uint8_t* p_bits;
  int32_t bytes_for_next_line;  /* >= 1 */
  int32_t area_info_index;      /* the AREA_INFO record this bitmap belongs to */
} BANDBMP_INFO;

/* The band of one image, one plane per channel (KOLO_BandOut2). */
typedef struct BANDBMP_INFO2 {
  uint8_t** pp_bits;            /* one plane pointer per channel of the image */
  int32_t bytes_for_next_line;  /* between two lines of a plane, >= 1 */
  int32_t area_info_index;
} BANDBMP_INFO2;

#ifdef __cplusplus
}
#endif

#endif /* KOLO_KOLO_RECORDS_H */
