// Named events, mutexes and shared memory shared by the program's processes
// of one user.
//
// Each object is a file in the user's own runtime folder. Every process that
// holds the object keeps a shared flock on that file, so the object exists
// exactly while a live process holds it: a process killed with SIGKILL loses
// its locks, and the next process to create the name gets a fresh object.
// Creating, opening and dropping an object happen under one folder-wide lock,
// so "did it already exist?" has a single answer.
//
// Failures are silent: an object that could not be created does nothing
// (Set, Reset, Lock, Unlock), reads as not set, and copies nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace kestrov {

// The per-user folder that holds the objects, ending in "/":
// $XDG_RUNTIME_DIR/kestrov/, else /tmp/kestrov-UID/. Empty when neither is
// usable (a folder owned by another user, or a link, is refused; a line on
// standard error says so once).
std::string NamedObjectFolder();
// folder made private to this user: created with mode 0700 when missing,
// refused (false) when it is not a real folder or another user owns it.
bool MakeOwnPrivateFolder(const std::string& folder);
// The file that stands for the object of that name.
std::string NamedObjectPath(const std::string& name);
// True while a live process holds the object. Unlike creating an object to
// see whether it existed, this never makes the object exist, not even for a
// moment, so a probe cannot make another process believe it is there.
bool NamedObjectExists(const std::string& name);

// One held object file: the shared lock lives as long as this does.
class NamedObjectFile {
public:
    // *alreadyExisted (optional) is set when another holder had it open.
    // A new object's file is zero-filled to size bytes with its pages
    // reserved; a runtime folder too full for them leaves the object closed.
    NamedObjectFile(const std::string& name, std::size_t size, bool* alreadyExisted);
    ~NamedObjectFile();
    NamedObjectFile(const NamedObjectFile&) = delete;
    NamedObjectFile& operator=(const NamedObjectFile&) = delete;

    bool IsOpen() const { return fd_ >= 0; }
    int Handle() const { return fd_; }

private:
    std::string path_;
    int fd_ = -1;
};

// A manual-reset event, created non-signalled.
class SEvent {
public:
    explicit SEvent(const std::string& name, bool* alreadyExisted = nullptr);

    void Set();
    void Reset();
    // Never waits.
    bool IsSet() const;
    bool IsOpen() const { return object_.IsOpen(); }

private:
    NamedObjectFile object_;
};

// A mutex between processes, not initially owned. One object is used by one
// thread; Lock and Unlock nest harmlessly through isLocked.
class SMutex {
public:
    explicit SMutex(const std::string& name, bool* alreadyExisted = nullptr);
    ~SMutex();
    SMutex(const SMutex&) = delete;
    SMutex& operator=(const SMutex&) = delete;

    // Waits without limit; does nothing when already held by this object.
    void Lock();
    void Unlock();
    bool IsLocked() const { return isLocked_; }

private:
    NamedObjectFile object_;
    bool isLocked_ = false;
};

// A block of shared memory of a fixed size, guarded by the mutex
// "SMutex_<name>"; the memory itself is the object "SSharedData_<name>".
class SSharedData {
public:
    SSharedData(const std::string& name, std::uint32_t size, bool* ok = nullptr);
    ~SSharedData();
    SSharedData(const SSharedData&) = delete;
    SSharedData& operator=(const SSharedData&) = delete;

    // Copy Size() bytes in or out, under the mutex unless the caller holds it.
    bool CopyIn(const void* source);
    bool CopyOut(void* destination);
    void Lock() { mutex_.Lock(); }
    void Unlock() { mutex_.Unlock(); }
    std::uint32_t Size() const { return size_; }

private:
    SMutex mutex_;
    NamedObjectFile mapping_;
    void* view_ = nullptr;
    std::uint32_t size_;
};

}  // namespace kestrov
