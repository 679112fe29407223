#pragma once

#include <cstdint>

// The list container of the DBC tree. A list is one heap block of
// pointer-sized words: capacity, count, the elements, then a null word. The
// handle points at the first element, so a handle can be walked like a
// null-terminated array; an empty list is a null handle.
using DbcPointerArray = void**;

// An iterator is a handle moved along its list.
using DbcIterator = void**;

// Number of elements; 0 for a null handle.
uint32_t DbcCount(const DbcPointerArray handle);

DbcIterator DbcIterBegin(DbcPointerArray handle);

// The current element, advancing the iterator; null at the end and for a
// null iterator. Works on any list (the string pool's elements are texts).
void* DbcNext(DbcIterator* iterator);
