#include "sql/support/per_thread.h"

namespace vantrel::per_thread_detail {

namespace {

// The thread's per-thread objects, the one made last first. One thread-local
// with a destructor for all of them: the sites' pointers stay trivial, so
// reading one needs no guard.
struct ThreadObjects {
  Node* head = nullptr;
  ~ThreadObjects() {
    // An object's destructor may make another (see destroy_block): it is
    // linked here and destroyed in turn.
    while (head != nullptr) {
      Node* node = head;
      head = node->next;
      node->destroy(node);
    }
  }
};

}  // namespace

// Thread-locals destroyed after this list (those made before the thread's
// first per-thread object) should not use one: an object they make then is
// never destroyed, only leaked.
void destroy_at_thread_exit(Node* node) noexcept {
  static thread_local ThreadObjects objects;
  node->next = objects.head;
  objects.head = node;
}

}  // namespace vantrel::per_thread_detail
