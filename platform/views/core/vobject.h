// The object root and the class registry: every archivable class registers
// itself by exact name, with its size, its factory and up to three bases.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>

class VArchiver;
class VObject;

class VClass {
 public:
  using Factory = VObject* (*)();

  // Registers the class; a second class under the same name is a
  // programming error (abort in debug builds, ignored with a warning else).
  VClass(const char* name, std::size_t size, Factory factory, std::initializer_list<const VClass*> bases);
  ~VClass();
  VClass(const VClass&) = delete;
  VClass& operator=(const VClass&) = delete;

  const std::string& name() const { return name_; }
  std::size_t instanceSize() const { return size_; }
  // A new object of the class, or null for an abstract class.
  VObject* make() const { return factory_ ? factory_() : nullptr; }
  // True when this class is `other` or derives from it.
  bool isKindOf(const VClass& other) const;

  // The class registered under exactly this name (case-sensitive), or null.
  static const VClass* find(std::string_view name);

 private:
  std::string name_;
  std::size_t size_;
  Factory factory_;
  const VClass* bases_[3] = {nullptr, nullptr, nullptr};
};

template <typename T>
VObject* vCreate() {
  return new T;
}

class VObject {
 public:
  VObject() = default;
  VObject(const VObject&) = default;
  VObject& operator=(const VObject&) = default;
  virtual ~VObject();

  static const VClass& classRecord();
  // The class accessor.
  virtual const VClass* isA() const;
  // Equality; the root compares identity.
  virtual bool isEqual(const VObject* other) const;
  // 1, -1 or 0; the root orders by equality only (0 when equal, else 1).
  virtual int compare(const VObject* other) const;
  // Copies another object's contents; the root copies nothing.
  virtual bool copyFrom(const VObject* other);
  // Archive body of the object.
  virtual void getFrom(VArchiver& archive);
  virtual void putTo(VArchiver& archive) const;
  virtual void reset();
  // The class library's error operation: a box captioned "ERROR!".
  virtual void error(const char* message) const;

  bool isKindOf(const VClass& c) const { return isA()->isKindOf(c); }
};

// The error box the root's error operation shows. The GUI layer replaces the
// default (standard error) with a real box; tests record it.
using VErrorBoxHandler = void (*)(const char* caption, const char* text);
VErrorBoxHandler vSetErrorBoxHandler(VErrorBoxHandler handler);

// Declares the class accessor of a registered class.
#define V_CLASS(T)                    \
 public:                              \
  static const VClass& classRecord(); \
  const VClass* isA() const override

// Defines the class accessor and registers the class at start-up.
#define V_REGISTER(T, name, factory, ...)                                  \
  const VClass& T::classRecord() {                                         \
    static const VClass record(name, sizeof(T), factory, {__VA_ARGS__});   \
    return record;                                                         \
  }                                                                        \
  [[maybe_unused]] const VClass* T::isA() const { return &classRecord(); } \
  [[maybe_unused]] static const VClass& T##_registration = T::classRecord()
