// The halftone controller: one kolotone instance per colour conversion and
// worker slot, initialised at every page start, ended at page and job end.
// The job controller drives it through this interface; the band work is the
// BandSubmission part.
#pragma once

#include <cstdint>

#include "common/status.h"
#include "core/halftone/band_submission.h"
#include "kolo/kolo_records.h"

class CApiTraceLog;
class CParamStore;
class CParamTable;
class CPRTInfoSet;
class WorkerPool;

class HalftoneController : public BandSubmission {
 public:
  // The controller keeps the pointers; it owns none of them.
  virtual void SetParamTable(CParamTable* table, CParamStore* store) = 0;
  virtual void SetLogger(CApiTraceLog* log) = 0;
  virtual void SetJobInfo(CPRTInfoSet* job_info) = 0;

  // Loads and binds kolotone from the path of the INI key "HT" and checks
  // the halftone resource ("HR"); messages go to the error log.
  virtual KOLO_RESULT LoadModule() = 0;
  // Marks the instances for a fresh start and switches the "INK[%d]" dumps
  // on or off; 0.
  virtual KOLO_RESULT StartJob() = 0;
  // Thread count, output ink list, image copies, instance creation and
  // initialisation, HTIF_StartPage, vertical positions, page state.
  virtual KOLO_RESULT SetupPage(CPRTInfoSet* job_info, int32_t banner_mode) = 0;
  // The output ink list of the page: its count, up to KOLO_INK_NUM_MAX codes
  // and one output-order byte per ink (arrays of KOLO_INK_NUM_MAX entries).
  virtual KOLO_RESULT GetInkOrder(int32_t* ink_num, int32_t* ink_codes, uint8_t* order) = 0;
  // Whether the slot-0 instance of conversion 0 exists (a page flush has
  // something to ask).
  virtual bool HasFirstInstance() const = 0;
  // Vertical positions carried on or reset, HTIF_EndPage on every instance.
  virtual KOLO_RESULT EndPage() = 0;
  // HTIF_Terminate on every instance; the repeat flag is cleared.
  virtual KOLO_RESULT TerminateInstances() = 0;
  // Terminates what is still open, unloads kolotone, frees the buffers; 0.
  virtual KOLO_RESULT Teardown() = 0;
  // Repeat mode: start sets the repeat flag and stores 0 in internal 1584
  // (the store's status is the result); end clears the instances-started
  // flag.
  virtual KOLO_RESULT StartRepeatMode() = 0;
  virtual void EndRepeatMode() = 0;
  // The workers' threads, for other work of the job; null without a pool.
  virtual WorkerPool* WorkerThreads() { return nullptr; }
};
