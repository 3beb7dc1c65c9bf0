#include "native/bindings/gil.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <mutex>
#include <vector>

#include "sql/support/internal_failure.h"

namespace vantrel::py {

namespace {
thread_local long t_gil_count = 0;
std::mutex g_deferred_mu;
std::vector<PyObject*>* g_deferred = nullptr;  // leaked on purpose: lives as long as the process
}  // namespace

bool gil_held() { return t_gil_count > 0; }

void apply_deferred_releases() {
  std::vector<PyObject*> pending;
  {
    std::lock_guard<std::mutex> lock(g_deferred_mu);
    if (g_deferred == nullptr || g_deferred->empty()) return;
    pending.swap(*g_deferred);
  }
  for (PyObject* o : pending) Py_DECREF(o);
}

void decref(PyObject* obj) {
  if (obj == nullptr) return;
  if (t_gil_count > 0) {
    Py_DECREF(obj);
    return;
  }
  std::lock_guard<std::mutex> lock(g_deferred_mu);
  if (g_deferred == nullptr) g_deferred = new std::vector<PyObject*>();
  g_deferred->push_back(obj);
}

GilCount::GilCount() {
  if (t_gil_count < 0) internal_failure("negative interpreter lock count");
  ++t_gil_count;
  apply_deferred_releases();
}

GilCount::~GilCount() { --t_gil_count; }

GilRelease::GilRelease() : saved_(t_gil_count) {
  t_gil_count = 0;
  state_ = PyEval_SaveThread();
}

GilRelease::~GilRelease() noexcept(false) {
  PyEval_RestoreThread(state_);
  t_gil_count = saved_;
  apply_deferred_releases();
}

void GilRelease::reacquire() {
  PyEval_RestoreThread(state_);
  t_gil_count = saved_;
}

void GilRelease::release_again() {
  t_gil_count = 0;
  state_ = PyEval_SaveThread();
}

SignalProbe::~SignalProbe() {
  // Kept but never raised (the call failed another way first): dropped with
  // the lock held, or left to the deferred pool.
  decref(type_);
  decref(value_);
  decref(traceback_);
}

bool SignalProbe::probes_this_thread() {
  // The process's first thread: where the interpreter starts, handles
  // signals and finalizes. A daemon thread could instead be ended by the
  // interpreter's exit inside the visit, far from where that is allowed.
  return ::syscall(SYS_gettid) == ::getpid();
}

bool SignalProbe::probe(void* self) {
  auto* p = static_cast<SignalProbe*>(self);
  if (p->type_ != nullptr) return true;
  p->release_.reacquire();
  bool raised = PyErr_CheckSignals() < 0;
  if (raised) PyErr_Fetch(&p->type_, &p->value_, &p->traceback_);
  p->release_.release_again();
  return raised;
}

bool SignalProbe::restore_kept() {
  if (type_ == nullptr) return false;
  PyErr_Restore(type_, value_, traceback_);
  type_ = value_ = traceback_ = nullptr;
  return true;
}

}  // namespace vantrel::py
