// The sample-resource generator: one writer per resource kind, each writing
// its files for one printer into a folder. A writer throws std::runtime_error
// when a file cannot be made.
#pragma once

#include <string>

namespace resgen {

// The print-mode information of s4 ("PMID"), written as `folder`/s4.pmi.
constexpr char kS4PrintModeInformationName[] = "s4.pmi";
void WriteS4PrintModeInformation(const std::string& folder);

// The command resource of s4 ("COMRES_"), written as `folder`/s4.comres.
constexpr char kS4CommandResourceName[] = "s4.comres";
// The command resources of spool types 6 ("CD") and 7 ("CU").
constexpr char kS4PacketCommandResourceName[] = "s4_packet.comres";
constexpr char kS4AlignedCommandResourceName[] = "s4_aligned.comres";
void WriteS4CommandResource(const std::string& folder);

// The halftone resource file of s4 ("JAR"), written as `folder`/s4.jar. The
// INI key "HR" names it (HR=./s4.jar beside the INI file); kolocore stores
// the path as parameter 0x108, from which kolotone reads it.
constexpr char kS4HalftoneResourceName[] = "s4.jar";
// The engine's colour table is made through the CMYK profile `cmyk_profile`.
void WriteS4HalftoneResource(const std::string& folder, const std::string& cmyk_profile);

// The microweave resource of s4 ("MWR"), written as `folder`/s4.mwr.
constexpr char kS4MicroweaveResourceName[] = "s4.mwr";
void WriteS4MicroweaveResource(const std::string& folder);

// The calibration data of s4 (parameter 1612 of the print mode photo-edit)
// and the media profile it was made for (parameter 1622), which a host sets;
// written as `folder`/s4_calib.kecc and `folder`/s4_media.icc.
constexpr char kS4CalibrationName[] = "s4_calib.kecc";
constexpr char kS4MediaProfileName[] = "s4_media.icc";
void WriteS4Calibration(const std::string& folder);

// The INI file of s4, written as `folder`/kolo.ini: the resources above by
// their names beside it, and the libraries kolotone and koloweave by the
// paths given, which begin with "./" or "../" to be relative to `folder`.
constexpr char kS4IniName[] = "kolo.ini";
void WriteS4IniFile(const std::string& folder, const std::string& tone_library,
                    const std::string& weave_library);

}  // namespace resgen
