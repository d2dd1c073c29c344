#pragma once
// Argument lists and process messages. A process message is a name plus an
// argument list of ints, bools and strings; it travels from one process to the
// other through a frame (Frame::SendProcessMessage).
//
//   auto msg = engine::ProcessMessage::Create(u"FocusedNodeChanged");
//   msg->GetArgumentList()->SetBool(0, true);
//   browser->GetMainFrame()->SendProcessMessage(engine::ProcessId::kBrowser, msg);
//
// Reading an index that is missing or holds another type gives 0, false or an
// empty string: a message with garbage arguments never crashes the reader.
//
// A string may also be set and read as UTF-8 (bridge payloads, which come and
// go as UTF-8): it is kept as it came and converted only when read the other
// way, so a payload that only passes through is never converted.

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "engine/types.h"

namespace engine {

enum class ValueType { kNull, kBool, kInt, kString };

class ListValue {
 public:
  size_t GetSize() const { return values_.size(); }
  // Grows with null entries or cuts the list.
  void SetSize(size_t size) { values_.resize(size); }
  void Clear() { values_.clear(); }
  ValueType GetType(size_t index) const;

  bool GetBool(size_t index) const;
  int GetInt(size_t index) const;
  String GetString(size_t index) const;

  // Setting past the end grows the list with null entries.
  void SetNull(size_t index);
  void SetBool(size_t index, bool value);
  void SetInt(size_t index, int value);
  void SetString(size_t index, const String& value);

  // The string as UTF-8 (converted when it was set as UTF-16); empty for
  // another type.
  std::string GetStringUTF8(size_t index) const;
  // The same without a copy when the string is kept as UTF-8: a view of the
  // list's own text, else of *storage holding the conversion. Valid while
  // the entry and *storage are unchanged.
  std::string_view GetStringUTF8View(size_t index, std::string* storage) const;
  // Keeps well-formed UTF-8 as it is and returns true; other bytes are kept
  // as base::UTF8ToUTF16 reads them (each bad sequence one U+FFFD) and give
  // false. Either way the entry is a string.
  bool SetStringUTF8(size_t index, std::string value);
  // The same for text the caller has found well-formed (base::IsValidUTF8),
  // without checking it again.
  void SetWellFormedUTF8(size_t index, std::string value);
  // Moves the string out as UTF-8 (converted when it was set as UTF-16),
  // leaving an empty string: for a receiver that is the text's last user.
  std::string TakeStringUTF8(size_t index);

  // Strings compare by text, however they were set.
  bool operator==(const ListValue& other) const;

 private:
  struct Utf8 {
    std::string text;  // well-formed
    bool operator==(const Utf8&) const = default;
  };
  using Value = std::variant<std::monostate, bool, int, String, Utf8>;
  Value& At(size_t index);
  std::vector<Value> values_;
};

// One value (a preference value, ...): null, bool, int or string.
class Value {
 public:
  static RefPtr<Value> Create() { return std::make_shared<Value>(); }
  ValueType GetType() const { return list_.GetType(0); }
  bool GetBool() const { return list_.GetBool(0); }
  int GetInt() const { return list_.GetInt(0); }
  String GetString() const { return list_.GetString(0); }
  void SetNull() { list_.SetNull(0); }
  void SetBool(bool value) { list_.SetBool(0, value); }
  void SetInt(int value) { list_.SetInt(0, value); }
  void SetString(const String& value) { list_.SetString(0, value); }

 private:
  ListValue list_;
};

class ProcessMessage;

// The way back of a message that arrived from a render process: an answer
// sent on it rides on the engine's own reply to that message, instead of
// travelling as a message of its own, and reaches the sender's
// OnProcessMessageReceived as any message from this process does; answers
// arrive in the order they were sent. One answer per message: a second one is dropped, and so is an
// answer whose page has gone.
//
//   if (auto reply = message->GetReply()) reply->Send(answer);
//   else browser->GetMainFrame()->SendProcessMessage(engine::ProcessId::kRenderer, answer);
class ProcessMessageReply {
 public:
  virtual ~ProcessMessageReply() = default;
  // False when the answer was dropped (answered already, or the page is gone).
  virtual bool Send(RefPtr<ProcessMessage> answer) = 0;
};

class ProcessMessage {
 public:
  static RefPtr<ProcessMessage> Create(const String& name);
  explicit ProcessMessage(String name) : name_(std::move(name)) {}

  const String& GetName() const { return name_; }
  ListValue* GetArgumentList() { return &arguments_; }
  const ListValue* GetArgumentList() const { return &arguments_; }
  // A copy of the name and arguments (without the reply).
  RefPtr<ProcessMessage> Copy() const;
  // The way back of a received message, where the engine has one (null for
  // a message this process made, and for messages from the browser process).
  const RefPtr<ProcessMessageReply>& GetReply() const { return reply_; }
  // Set by the engine when the message arrives.
  void SetReply(RefPtr<ProcessMessageReply> reply) { reply_ = std::move(reply); }

 private:
  String name_;
  ListValue arguments_;
  RefPtr<ProcessMessageReply> reply_;
};

}  // namespace engine
