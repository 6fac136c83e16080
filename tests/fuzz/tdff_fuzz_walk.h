// Shared by the fuzz drivers: visit a document as its readers would, and
// stop the process when a property of the library does not hold.
#pragma once

#include <cstdint>

#include "tdff/tdff_document.h"

// Every query kind over the document, within a fixed amount of work.
void WalkDocument(TdffDocument& doc);
// Saves a tree document; the image must load again, in both modes, and
// save to the same bytes.
void CheckRoundTrip(TdffDocument& doc);
[[noreturn]] void FuzzFail(const char* what);
