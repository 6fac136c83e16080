// Engine set-up from the parameter store, as the instance calls it: the
// engine's records for a new engine, the values set between its creation and
// its job start, and the check whether an existing engine still fits a new
// initialisation.
//
// An instance gets its set-up from the factory bound when it is made. kolotone
// binds the set-up that goes with the engine it is built with; while it is
// built without one, none is bound and no engine is ever created.
#pragma once

#include <cstdint>
#include <memory>

#include "common/status.h"

class CHtInterface;
class CHtParam;

class CHtSetup {
 public:
  virtual ~CHtSetup();

  // Fills the instance's engine records (CHtInterface::Records) for a new
  // engine: image, halftone, option, services, creation mode and the bits
  // per output pixel.
  virtual KOLO_RESULT FillEngineRecords(CHtInterface& ht, const CHtParam& param) = 0;
  // The values set on the new engine before its job starts.
  virtual KOLO_RESULT SetWhitePrint(CHtInterface& ht, const CHtParam& param) = 0;
  // *need := 1 when param asks for other engine settings than those the
  // instance's engine was made with, else 0.
  virtual KOLO_RESULT CheckReInit(CHtInterface& ht, const CHtParam& param, int32_t* need) = 0;
};

using HtSetupFactory = std::unique_ptr<CHtSetup> (*)();

// Binds the set-up instances made from now on get (null: none).
void BindHtSetup(HtSetupFactory factory);
// A set-up from the bound factory, or null.
std::unique_ptr<CHtSetup> MakeHtSetup();
