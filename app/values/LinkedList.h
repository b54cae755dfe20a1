#pragma once

// A doubly linked list that owns its nodes forwards (`next`) and refers back
// without owning (`previous`), and the first-in-first-out Queue on top of
// it. Dropping a list releases its chain one node at a time, so a long list
// never recurses once per node. Not safe for use from several threads at
// once.

#include <cstdint>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <utility>

template <typename Value>
class Node {
 public:
  explicit Node(Value element) : value(std::move(element)) {}
  Node(const Node &) = delete;
  Node &operator=(const Node &) = delete;
  // Releases the chain behind this node iteratively: while the next node is
  // owned by this chain alone, unhook it before it goes.
  ~Node() {
    std::shared_ptr<Node> following = std::move(next);
    while (following && following.use_count() == 1) {
      std::shared_ptr<Node> after = std::move(following->next);
      following = std::move(after);
    }
  }

  Value value;
  std::shared_ptr<Node> next;
  std::weak_ptr<Node> previous;
};

template <typename Value>
class LinkedList {
 public:
  using NodePointer = std::shared_ptr<Node<Value>>;

  LinkedList() = default;
  LinkedList(const LinkedList &) = delete;
  LinkedList &operator=(const LinkedList &) = delete;
  ~LinkedList() { removeAll(); }

  bool isEmpty() const { return head_ == nullptr; }
  NodePointer first() const { return head_; }
  NodePointer last() const { return tail_; }

  void append(Value value) {
    auto node = std::make_shared<Node<Value>>(std::move(value));
    if (tail_) {
      node->previous = tail_;
      tail_->next = node;
    } else {
      head_ = node;
    }
    tail_ = std::move(node);
  }

  // The node `position` steps from the head; none for a negative position
  // or one past the end.
  NodePointer nodeAt(int64_t position) const {
    if (position < 0) return nullptr;
    NodePointer node = head_;
    for (int64_t step = 0; node && step < position; ++step) node = node->next;
    return node;
  }

  void removeAll() {
    tail_.reset();
    // The head's teardown releases the rest of the chain iteratively.
    head_.reset();
  }

  // Takes `node`, which must belong to this list, out and gives its element.
  Value remove(const NodePointer &node) {
    NodePointer previous = node->previous.lock();
    NodePointer next = node->next;
    if (previous) {
      previous->next = next;
    } else {
      head_ = next;
    }
    if (next) {
      next->previous = previous;
    } else {
      tail_ = previous;
    }
    node->previous.reset();
    node->next.reset();
    return std::move(node->value);
  }

  // "[1, 2, 3]": each element's text form, head to tail.
  std::string description() const {
    std::ostringstream text;
    text << "[";
    for (NodePointer node = head_; node; node = node->next) {
      text << node->value;
      if (node->next) text << ", ";
    }
    text << "]";
    return text.str();
  }

 private:
  NodePointer head_;
  NodePointer tail_;
};

// First in, first out: elements enter at the tail and leave at the head.
template <typename Value>
struct Queue {
  LinkedList<Value> list;

  bool isEmpty() const { return list.isEmpty(); }
  void enqueue(Value value) { list.append(std::move(value)); }
  std::optional<Value> dequeue() {
    if (list.isEmpty()) return std::nullopt;
    return list.remove(list.first());
  }
  std::optional<Value> peek() const {
    if (list.isEmpty()) return std::nullopt;
    return list.first()->value;
  }
  std::string description() const { return list.description(); }
};
