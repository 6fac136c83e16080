# Renders the CUPS raster pages of the raster tests with Ghostscript's cups
# device from a PostScript document written here: two pages of 8 x 6 points
# (80 x 60 pixels at 720 dpi) of colour steps crossed by a black line, the
# second page lighter than the first.
#   cmake -DGS=gs -DOUT=FOLDER -P make_rasters.cmake
file(MAKE_DIRECTORY ${OUT})
file(WRITE ${OUT}/pages.ps [=[%!PS
/page {
  /shade exch def
  0 1 7 { /i exch def
    0 1 5 { /j exch def
      i 7 div j 5 div shade setrgbcolor
      i j 1 1 rectfill
    } for
  } for
  0 0 0 setrgbcolor 0.4 setlinewidth 0 0 moveto 8 6 lineto stroke
  showpage
} def
0.2 page
0.9 page
]=])

# name, colour space (1 RGB, 6 CMYK, 0 W, 3 K), bits a colour, resolution,
# colour order (0 chunky, 1 banded)
set(rasters
  rgb8:1:8:720:0 rgb16:1:16:720:0 cmyk8:6:8:720:0 cmyk16:6:16:720:0 w8:0:8:720:0 w16:0:16:720:0
  rgb8_360dpi:1:8:360:0 k8:3:8:720:0 rgb8_banded:1:8:720:1)
foreach(fields IN LISTS rasters)
  string(REPLACE ":" ";" raster ${fields})
  list(GET raster 0 name)
  list(GET raster 1 space)
  list(GET raster 2 bits)
  list(GET raster 3 dpi)
  list(GET raster 4 order)
  execute_process(
    COMMAND ${GS} -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=cups -dcupsColorSpace=${space} -dcupsBitsPerColor=${bits}
      -dcupsColorOrder=${order} -r${dpi} -dDEVICEWIDTHPOINTS=8 -dDEVICEHEIGHTPOINTS=6 -dFIXEDMEDIA
      -sOutputFile=${OUT}/${name}.ras ${OUT}/pages.ps
    RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "Ghostscript could not render ${name}.ras:\n${output}")
  endif()
endforeach()
