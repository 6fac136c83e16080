// The sample-resource generator: one writer per resource kind, each writing
// its files for one printer into a folder. A writer throws std::runtime_error
// when a file cannot be made.
#pragma once

#include <string>

namespace resgen {

// The print-mode information of s4 ("PMID"), written as `folder`/s4.pmi.
void WriteS4PrintModeInformation(const std::string& folder);

// The command resource of s4 ("COMRES_"), written as `folder`/s4.comres.
constexpr char kS4CommandResourceName[] = "s4.comres";
// The command resources of spool types 6 ("CD") and 7 ("CU").
constexpr char kS4PacketCommandResourceName[] = "s4_packet.comres";
constexpr char kS4AlignedCommandResourceName[] = "s4_aligned.comres";
void WriteS4CommandResource(const std::string& folder);

}  // namespace resgen
