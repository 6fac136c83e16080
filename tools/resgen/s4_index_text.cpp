// The resource index of s4: per print mode (photo: 2 bits per dot, draft:
// 1 bit, diffuse: photo by error diffusion) one row for RGB input (colour
// document type 0, "standard"), one for CMYK input (type 3, "cmyk") and one
// for the gray reproduction (type 7, "gray"), all on plain paper at 720 x
// 720 dpi; photo and draft dither (halftone type 3, "ordered"), diffuse
// diffuses (type 5, "diffusion"). The RGB rows share one colour resource,
// the CMYK rows another, the gray rows a third. Rows carry no input type,
// and a colour resource holds the table of one input dimension, so each
// input has its own document type.
#include <cstdio>
#include <string>

#include "tools/resgen/s4_engine_ids.h"

namespace resgen {
namespace {

std::string Row(int32_t color_id, const char* doc_type, int32_t dot_id, int32_t bits,
                const char* halftone = "ordered", const char* media = "plain", int32_t dither_id = kS4DitherIdsId,
                int32_t origins_id = kS4OriginsId) {
  char line[256];
  std::snprintf(line, sizeof line, "%d\t-1\t%d\t-1\t-1\t-1\t%d\t%d\t0\ts4\t%s\t%s\t%d\t%d\t%s\t0\t%d\t%d\t%d\t%d\t%d\r\n",
                color_id, dot_id, dither_id, origins_id, halftone, media, kS4Resolution, kS4Resolution, doc_type,
                bits, kS4DoubleGamma, kS4DoubleGamma, kS4DoubleGamma, kS4DoubleGamma);
  return line;
}

// The gray reproduction in photo and draft, and the print mode diffuse
// (photo's dots and inputs, halftoned by error diffusion): its rows differ
// from photo's by the halftone type alone.
std::string GrayAndDiffusionRows() {
  std::string t;
  t += Row(kS4GrayColorResourceId, "gray", kS4DotPhotoId, 2);
  t += Row(kS4GrayColorResourceId, "gray", kS4DotDraftId, 1);
  t += Row(kS4ColorResourceId, "standard", kS4DotPhotoId, 2, "diffusion");
  t += Row(kS4CmykColorResourceId, "cmyk", kS4DotPhotoId, 2, "diffusion");
  t += Row(kS4GrayColorResourceId, "gray", kS4DotPhotoId, 2, "diffusion");
  return t;
}

}  // namespace

std::string S4IndexText() {
  std::string t;
  t += "s4 halftone resource index\r\n";
  t += "//1\r\n";
  t += "(columns)\r\n";
  t += "CMM-ID\tINK-ID\tcSMB-ID\tmSMB-ID\tSMB-ID\tbSMB-ID\tubec_dither\tubec_vinfo\tink_set\tMicro\t"
       "Halftone\tmedia\tH-RES\tV-RES\tDocType\tsubType\tOUT_BIT\tcDbG0\tcDbG255\tmDbg0\tmDbg255\r\n";
  t += Row(kS4ColorResourceId, "standard", kS4DotPhotoId, 2);
  t += Row(kS4ColorResourceId, "standard", kS4DotDraftId, 1);
  t += Row(kS4CmykColorResourceId, "cmyk", kS4DotPhotoId, 2);
  t += Row(kS4CmykColorResourceId, "cmyk", kS4DotDraftId, 1);
  // The table-export rows: glossy paper, which no print mode passes, with
  // the tiled matrix and origins on row 0.
  for (const char* doc_type : {"standard", "photo"}) {
    t += Row(kS4ColorResourceId, doc_type, kS4DotPhotoId, 2, "ordered", "glossy", kS4TiledDitherIdsId, kS4TiledOriginsId);
    t += Row(kS4ColorResourceId, doc_type, kS4DotDraftId, 1, "ordered", "glossy", kS4TiledDitherIdsId, kS4TiledOriginsId);
  }
  t += GrayAndDiffusionRows();
  t += "//\r\n";
  // Halftone types by position: 3 ordered dither, 5 and 6 error diffusion.
  t += "none0 none1 none2 ordered none4 diffusion diffusion2\r\n";
  t += "plain@\r\n";
  t += "glossy\r\n";
  // Colour document types by position: 0 RGB, 3 CMYK, 7 gray.
  t += "standard photo text cmyk none4 none5 none6 gray\r\n";
  t += "mono\r\n";
  return t;
}

}  // namespace resgen
