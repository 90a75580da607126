#pragma once
#include <utility>

// Runs `leave` when the scope it was made in is left, whatever way (a return, an exception, the
// program's end thrown through).
template <typename Leave>
class tscopeexit {
public:
    explicit tscopeexit(Leave leave) : leave_(std::move(leave)) {}
    ~tscopeexit() { leave_(); }
    tscopeexit(const tscopeexit&) = delete;
    tscopeexit& operator=(const tscopeexit&) = delete;

private:
    Leave leave_;
};

// Raises a flag for the life of a scope and lowers it however the scope is left.
class tscopeflag {
public:
    explicit tscopeflag(bool& flag) : flag_(flag) { flag_ = true; }
    ~tscopeflag() { flag_ = false; }
    tscopeflag(const tscopeflag&) = delete;
    tscopeflag& operator=(const tscopeflag&) = delete;

private:
    bool& flag_;
};
