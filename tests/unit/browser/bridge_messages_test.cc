/*
 * Sends the four bridge messages through their encoder and decoder, then feeds the decoders
 * messages they must refuse. Encode yields an engine process message with a name and positional
 * arguments. A decoder yields a value that tests false when the name, the number of arguments or
 * their types do not fit.
 */
#include "browser/bridge/bridge_messages.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using comp::CallCppFunctionMessage;
using comp::CallJsFunctionMessage;
using comp::ExecuteCppCallbackMessage;
using comp::ExecuteJsCallbackMessage;

TEST(BridgeMessages, EachMessageDecodesAsItWasEncoded) {
  // The escaped bytes form one non-ASCII UTF-8 character, so a lossy conversion of the parameters
  // would show here.
  auto call = comp::Encode(CallCppFunctionMessage{u"Add", "{\"a\":\"\xE4\xBD\xA0\"}", 7});
  auto decoded_call = comp::DecodeCallCppFunction(*call);
  ASSERT_TRUE(decoded_call);
  EXPECT_EQ(decoded_call->name, u"Add");
  EXPECT_EQ(decoded_call->params, "{\"a\":\"\xE4\xBD\xA0\"}");
  EXPECT_EQ(decoded_call->callback_id, 7);

  // Handed to the decoder as its storage, and declared before the decoded value so that it
  // outlives it.
  std::string storage;
  auto answer = comp::Encode(ExecuteJsCallbackMessage{-3, true, "{\"x\":1}"});
  auto decoded_answer = comp::DecodeExecuteJsCallback(*answer, &storage);
  ASSERT_TRUE(decoded_answer);
  EXPECT_EQ(decoded_answer->callback_id, -3);
  EXPECT_TRUE(decoded_answer->has_error);
  EXPECT_EQ(decoded_answer->result, "{\"x\":1}");

  auto js_call = comp::Encode(CallJsFunctionMessage{u"f", u"{}", 2, 9});
  auto decoded_js_call = comp::DecodeCallJsFunction(*js_call);
  ASSERT_TRUE(decoded_js_call);
  EXPECT_EQ(decoded_js_call->name, u"f");
  EXPECT_EQ(decoded_js_call->params, u"{}");
  EXPECT_EQ(decoded_js_call->callback_id, 2);
  EXPECT_EQ(decoded_js_call->frame_id, 9);
  EXPECT_EQ(comp::DecodeCallJsFunction(*comp::Encode(CallJsFunctionMessage{u"f", u"{}", 2, -7}))->frame_id, -1)
      << "every frame below 0 travels as the main frame's -1";

  auto js_answer = comp::Encode(ExecuteCppCallbackMessage{u"{\"sum\":3}", 4});
  auto decoded_js_answer = comp::DecodeExecuteCppCallback(*js_answer);
  ASSERT_TRUE(decoded_js_answer);
  EXPECT_EQ(decoded_js_answer->result, u"{\"sum\":3}");
  EXPECT_EQ(decoded_js_answer->callback_id, 4);
}

TEST(BridgeMessages, ANulInAFunctionNameTravelsAsASubstituteSoTheNameIsNeverCut) {
  using namespace std::string_literals;
  // The s suffix builds the string from its full length of 16 units; taken from a plain pointer it
  // would end at the NUL and the test would prove nothing.
  const std::u16string name = u"ShowMessageBox\0x"s;
  auto call = comp::DecodeCallCppFunction(*comp::Encode(CallCppFunctionMessage{name, "{}", 1}));
  ASSERT_TRUE(call);
  EXPECT_EQ(call->name, u"ShowMessageBox\x1Ax");
  // The substitute also makes the name invalid, so it cannot pass for the plain ShowMessageBox.
  EXPECT_FALSE(comp::IsFunctionName(call->name));
  auto js_call = comp::DecodeCallJsFunction(*comp::Encode(CallJsFunctionMessage{name, u"{}", 1, -1}));
  ASSERT_TRUE(js_call);
  EXPECT_EQ(js_call->name, u"ShowMessageBox\x1Ax");
}

TEST(BridgeMessages, DecodersTakeOnlyTheirOwnNameAndLayout) {
  auto call = comp::Encode(CallCppFunctionMessage{u"Add", "{}", 7});
  auto answer = comp::Encode(ExecuteJsCallbackMessage{1, false, "{}"});
  std::string storage;
  EXPECT_FALSE(comp::DecodeExecuteJsCallback(*call, &storage)) << "another message's name";
  EXPECT_FALSE(comp::DecodeCallJsFunction(*call));
  EXPECT_FALSE(comp::DecodeExecuteCppCallback(*answer));
  EXPECT_FALSE(comp::DecodeCallCppFunction(*answer));

  // Uses the right name, so the refusal has to come from the missing third argument, the callback
  // id.
  auto short_call = engine::ProcessMessage::Create(call->GetName());
  short_call->GetArgumentList()->SetString(0, u"Add");
  short_call->GetArgumentList()->SetString(1, u"{}");
  EXPECT_FALSE(comp::DecodeCallCppFunction(*short_call)) << "an argument missing";
  // Three arguments as expected, but the bool and the int have changed places; the layout wants
  // the int id first.
  auto swapped = engine::ProcessMessage::Create(answer->GetName());
  swapped->GetArgumentList()->SetBool(0, true);
  swapped->GetArgumentList()->SetInt(1, 1);
  swapped->GetArgumentList()->SetString(2, u"{}");
  EXPECT_FALSE(comp::DecodeExecuteJsCallback(*swapped, &storage)) << "arguments of other types";
}

}  // namespace
