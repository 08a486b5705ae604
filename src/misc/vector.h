#pragma once

#include <cstdint>
#include <cstdlib>

#include "misc/assert.h"

// Growable array of pointer-sized values. It grows linearly, ten slots at a time, and
// never owns what its elements point to.
template <typename T>
class Vector {
public:
    Vector() = default;
    Vector(const Vector&) = delete;
    Vector& operator=(const Vector&) = delete;
    ~Vector() { std::free(_array); }

    void push(T value) {
        if (_size == _capacity) {
            _capacity += _increment;
            _array = static_cast<T*>(std::realloc(_array, sizeof(T) * static_cast<size_t>(_capacity)));
            IEC_ASSERT("misc/vector", _array != NULL);
        }
        _array[_size++] = value;
    }

    // The slot stays valid until the next push.
    T& pop() {
        IEC_ASSERT("misc/vector", _size > 0);
        --_size;
        return _array[_size];
    }

    T& top() {
        IEC_ASSERT("misc/vector", _size > 0);
        return _array[_size - 1];
    }

    int32_t size() const { return _size; }
    int32_t capacity() const { return _capacity; }

    T& operator[](int32_t idx) {
        IEC_ASSERT("misc/vector", idx >= 0);
        IEC_ASSERT("misc/vector", idx < _size);
        return _array[idx];
    }

private:
    int32_t _size = 0;
    int32_t _capacity = 0;
    int32_t _increment = 10;
    T* _array = nullptr;
};
