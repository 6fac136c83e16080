// The edit layer between the resource manager and the halftone resources:
// it adjusts the colour tables the print settings ask to edit (calibration
// data, a total-ink limit, the total-ink switch) before the engine uses
// them, and keeps the adjusted tables for every instance of the library.
//
// This is the interface the resource manager uses. The layer itself is
// bound separately: a library built without one binds none, and a print
// mode that asks for edited tables then fails its initialisation (the
// feature is missing), rather than printing with unedited tables.
#pragma once

#include <cstdint>
#include <memory>

class CHtParam;
class CInkLimiter;
class CResourceBase;

class CResourceEdit {
 public:
  virtual ~CResourceEdit();

  // The value {key, id}, edited where the settings ask for it; null when it
  // cannot be read. *size its length.
  virtual void* GetResource(int32_t key, int32_t id, int32_t* size) = 0;
  // Whether a block is one of the layer's kept tables, which outlive the
  // request that got them.
  virtual bool IsCached(const void* data) const = 0;
  // The change tests of the manager's rebuild test: 1 when the settings of
  // the context differ from those the layer was made with.
  virtual int32_t CalibChanged(const CHtParam& param) = 0;
  virtual int32_t LimitChanged(const CHtParam& param) = 0;
  virtual int32_t Flag820Changed(const CHtParam& param) = 0;
  // What the adjustment needs of the engine.
  virtual void SetDoubleGamma(int32_t count, const int32_t dg0[], const int32_t dg255[]) = 0;
  virtual void SetColorOrder(int32_t count, const uint8_t codes[]) = 0;
  virtual void SetMultiDuty(int32_t count, const int32_t values[]) = 0;
  virtual void SetInkLimiter(const CInkLimiter* limiter) = 0;
};

// Makes an edit layer over the resource (which outlives it) with a copy of
// the context; null when there is no memory.
using ResourceEditFactory = std::unique_ptr<CResourceEdit> (*)(CResourceBase* resource, const CHtParam& param);

// Binds the edit layer that resource managers made from now on use (null:
// none).
void BindResourceEdit(ResourceEditFactory factory);
bool HasResourceEdit();
std::unique_ptr<CResourceEdit> MakeResourceEdit(CResourceBase* resource, const CHtParam& param);
