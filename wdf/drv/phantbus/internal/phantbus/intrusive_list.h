#pragma once

#include <cstddef>

namespace phantbus {

// Links that an object carries for one list it can be on.
template <typename T>
struct ListLinks {
    T* prev;
    T* next;
};

// A doubly linked list through links inside its items, so that records move
// between lists without allocating.
template <typename T, ListLinks<T> T::*Links>
class IntrusiveList {
public:
    IntrusiveList() = default;
    IntrusiveList(const IntrusiveList&) = delete;
    IntrusiveList& operator=(const IntrusiveList&) = delete;

    bool empty() const { return head_ == nullptr; }
    size_t size() const { return size_; }
    T* front() const { return head_; }
    T* back() const { return tail_; }
    static T* next(const T* item) { return (item->*Links).next; }

    void pushBack(T* item) { insertBefore(nullptr, item); }

    // Inserts before position, or at the tail when position is null.
    void insertBefore(T* position, T* item)
    {
        ListLinks<T>& links = item->*Links;
        links.next = position;
        links.prev = position ? (position->*Links).prev : tail_;
        if (links.prev)
            (links.prev->*Links).next = item;
        else
            head_ = item;
        if (position)
            (position->*Links).prev = item;
        else
            tail_ = item;
        ++size_;
    }

    void remove(T* item)
    {
        ListLinks<T>& links = item->*Links;
        if (links.prev)
            (links.prev->*Links).next = links.next;
        else
            head_ = links.next;
        if (links.next)
            (links.next->*Links).prev = links.prev;
        else
            tail_ = links.prev;
        links.prev = links.next = nullptr;
        --size_;
    }

    // Moves every item of other to the tail, in order; other ends up empty.
    void spliceBack(IntrusiveList& other)
    {
        if (other.empty())
            return;
        (other.head_->*Links).prev = tail_;
        if (tail_)
            (tail_->*Links).next = other.head_;
        else
            head_ = other.head_;
        tail_ = other.tail_;
        size_ += other.size_;
        other.head_ = other.tail_ = nullptr;
        other.size_ = 0;
    }

    T* popFront()
    {
        T* item = head_;
        if (item)
            remove(item);
        return item;
    }

    T* popBack()
    {
        T* item = tail_;
        if (item)
            remove(item);
        return item;
    }

private:
    T* head_ = nullptr;
    T* tail_ = nullptr;
    size_t size_ = 0;
};

}  // namespace phantbus
