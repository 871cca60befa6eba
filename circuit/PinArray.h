// A small array with the everyday std::vector operations that keeps up to N
// elements inside the owning object. A device's pin arrays (nets and
// inversion flags) are read for every device in every simulation step; kept
// inline they sit on the device's own cache lines instead of four separate
// heap blocks. Longer arrays move to the heap.
//
// Every change made through a pin array (element assignment, resize, assign,
// push_back, whole-array assignment) counts up circuitWiringEpoch, so that a
// board knows when its prepared step plan must be rebuilt. Reading never
// counts: operator[] on a non-const array returns a TPinRef that reads as the
// element and counts only when assigned to; begin()/end() always give
// read-only elements. Write through data() only right away (it counts when
// called, not when written through).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <type_traits>
#include <vector>

// Changes of device wiring (pin arrays and types) so far, in this run.
inline uint64_t circuitWiringEpoch = 0;

// A writable element of a TPinArray: reads as the element; assigning counts
// up circuitWiringEpoch.
template <class T>
class TPinRef {
public:
    explicit TPinRef(T& r) : r_(r) {}
    operator T() const { return r_; }
    T get() const { return r_; }
    TPinRef& operator=(const T& v)
    {
        r_ = v;
        ++circuitWiringEpoch;
        return *this;
    }
    TPinRef& operator=(const TPinRef& o) { return *this = o.get(); }
    T operator->() const
        requires std::is_pointer_v<T>
    {
        return r_;
    }
    TPinRef& operator^=(const T& v)
        requires std::is_integral_v<T>
    {
        return *this = T(r_ ^ v);
    }
    friend bool operator==(const TPinRef& a, const T& b) { return a.r_ == b; }
    friend bool operator==(const TPinRef& a, const TPinRef& b) { return a.r_ == b.r_; }

private:
    T& r_;
};

template <class T, size_t N = 4>
class TPinArray {
    static_assert(N * sizeof(T) >= sizeof(T*), "the inline room must hold the heap pointer");

public:
    using value_type = T;
    using size_type = size_t;
    using iterator = T*;
    using const_iterator = const T*;
    using reference = T&;
    using const_reference = const T&;

    TPinArray() { std::fill(u_.inl, u_.inl + N, T()); }
    TPinArray(std::initializer_list<T> init) : TPinArray() { assign(init.begin(), init.end()); }
    TPinArray(const std::vector<T>& v) : TPinArray() { assign(v.begin(), v.end()); }
    TPinArray(size_t n, const T& value) : TPinArray() { assign(n, value); }
    TPinArray(const TPinArray& o) : TPinArray() { assign(o.begin(), o.end()); }
    TPinArray& operator=(const TPinArray& o)
    {
        if (this != &o) assign(o.begin(), o.end());
        return *this;
    }
    TPinArray(TPinArray&& o) noexcept : TPinArray() { swap(o); }
    TPinArray& operator=(TPinArray&& o) noexcept
    {
        if (this != &o) {
            TPinArray tmp(std::move(o));
            swap(tmp);
        }
        return *this;
    }
    ~TPinArray()
    {
        if (onHeap()) delete[] u_.heap;
    }

    TPinArray& operator=(std::initializer_list<T> init)
    {
        assign(init.begin(), init.end());
        return *this;
    }
    TPinArray& operator=(const std::vector<T>& v)
    {
        assign(v.begin(), v.end());
        return *this;
    }

    size_t size() const { return n_; }
    bool empty() const { return n_ == 0; }
    // Writable elements: counts as a change when called.
    T* data()
    {
        ++circuitWiringEpoch;
        return elements();
    }
    const T* data() const { return elements(); }
    TPinRef<T> operator[](size_t i) { return TPinRef<T>(elements()[i]); }
    const T& operator[](size_t i) const { return elements()[i]; }
    const T& front() const { return elements()[0]; }
    const T& back() const { return elements()[n_ - 1]; }
    const T* begin() const { return elements(); }
    const T* end() const { return elements() + n_; }

    void clear() { resize(0); }

    // Elements kept up to n; new ones take value.
    void resize(size_t n, const T& value = T())
    {
        ++circuitWiringEpoch;
        const size_t keep = std::min(n, size_t(n_));
        if (n <= N) {
            if (onHeap()) {
                T* heap = u_.heap;
                std::copy(heap, heap + keep, u_.inl);
                delete[] heap;
                cap_ = 0;
            }
            for (size_t i = keep; i < N; ++i) u_.inl[i] = i < n ? value : T();
        } else {
            if (n > cap_) {
                const size_t cap = std::max(n, size_t(cap_) * 2);
                T* grown = new T[cap];
                std::copy(elements(), elements() + keep, grown);
                if (onHeap()) delete[] u_.heap;
                u_.heap = grown;
                cap_ = uint32_t(cap);
            }
            std::fill(u_.heap + keep, u_.heap + n, value);
        }
        n_ = uint32_t(n);
    }

    void push_back(const T& value) { resize(size_t(n_) + 1, value); }

    void assign(size_t n, const T& value)
    {
        resize(0);
        resize(n, value);
    }

    template <class It>
    void assign(It first, It last)
    {
        std::vector<T> tmp(first, last);
        assign(tmp.size(), T());
        std::copy(tmp.begin(), tmp.end(), elements());
    }

    std::vector<T> toVector() const { return std::vector<T>(begin(), end()); }

    void swap(TPinArray& o) noexcept
    {
        ++circuitWiringEpoch;
        std::swap(n_, o.n_);
        std::swap(cap_, o.cap_);
        std::swap(u_, o.u_);
    }

    friend bool operator==(const TPinArray& a, const TPinArray& b)
    {
        return std::equal(a.begin(), a.end(), b.begin(), b.end());
    }
    friend bool operator==(const TPinArray& a, const std::vector<T>& b)
    {
        return std::equal(a.begin(), a.end(), b.begin(), b.end());
    }

private:
    T* elements() { return onHeap() ? u_.heap : u_.inl; }
    const T* elements() const { return onHeap() ? u_.heap : u_.inl; }
    // The elements live on the heap exactly when a heap block was taken (cap_ > 0).
    bool onHeap() const { return cap_ != 0; }

    uint32_t n_ = 0;
    uint32_t cap_ = 0;
    union U {
        T inl[N];
        T* heap;
    } u_;
};
