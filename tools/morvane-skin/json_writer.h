#pragma once
// A minimal JSON writer for the tool's output: UTF-8, strings escaped, and
// commas placed automatically between the values of an array or object.
//
//   JsonWriter w;
//   w.BeginObject(); w.Key("ok"); w.Bool(true); w.EndObject();
//   puts(w.str().c_str());   // {"ok":true}

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class JsonWriter {
 public:
  void BeginObject() { Open('{'); }
  void EndObject() { Close('}'); }
  void BeginArray() { Open('['); }
  void EndArray() { Close(']'); }
  void Key(std::u16string_view key);
  void Key(std::string_view key);
  void String(std::u16string_view value);
  void String(std::string_view value);
  void Int(int64_t value);
  void Bool(bool value);
  void Null();
  const std::string& str() const { return out_; }

 private:
  void Open(char c);
  void Close(char c);
  void BeforeValue();
  void Quote(std::string_view utf8);

  std::string out_;
  std::vector<bool> first_;  // per open container: no value written yet
  bool after_key_ = false;
};
