#pragma once
// The tests' scripted movie (ActionScript 2, written as AVM1 bytecode by the
// project's SWF writer). On its first frame it registers callbacks for the
// page and then calls the page:
//
//   echo(v)          returns v
//   save(v)          SharedObject.getLocal("morvane").data.v = v; returns flush()
//   load()           returns SharedObject.getLocal("morvane").data.v
//   go(url, target)  getURL(url, target)
//   ask(name, v)     returns ExternalInterface.call(name, v)
//   a mouse press    getURL(clickUrl, clickTarget) when the flashvar clickUrl is set
//
//   movieReady(ExternalInterface.available, ExternalInterface.objectID,
//              tag, ExternalInterface.call("pageAdd", 2, 3))
//
// `tag`, `clickUrl` and `clickTarget` are flashvars. The stage is 320 x 240
// with one rectangle, so a screenshot shows where the movie is.
#include <string>

#include "swf_writer.h"

namespace flash_test {

constexpr uint32_t kScriptStage = 0x30A040;
constexpr uint32_t kScriptShape = 0xF0E0D0;

inline std::string ScriptedMovie() {
  using A = swf::Actions;
  const A ei = A().Get("ei");
  const A shared = A().Push("morvane").CallMethod(1, A().Get("SharedObject"), "getLocal");
  A script;
  // ei = flash.external.ExternalInterface
  script.Push("ei").Get("flash").Push("external").Op(A::kGetMember).Push("ExternalInterface").Op(A::kGetMember);
  script.Op(A::kSetVariable);
  auto callback = [&](const std::string& name, const std::vector<std::string>& params, const A& body) {
    script.Function(params, body).PushNull().Push(name).CallMethod(3, ei, "addCallback").Op(A::kPop);
  };
  callback("echo", {"v"}, A().Get("v").Op(A::kReturn));
  {
    A body;
    body.Push("so").Then(shared).Op(A::kDefineLocal);
    body.Get("so").Push("data").Op(A::kGetMember).Push("v").Get("v").Op(A::kSetMember);
    body.CallMethod(0, A().Get("so"), "flush").Op(A::kReturn);
    callback("save", {"v"}, body);
  }
  callback("load", {}, A(shared).Push("data").Op(A::kGetMember).Push("v").Op(A::kGetMember).Op(A::kReturn));
  callback("go", {"url", "target"}, A().Get("url").Get("target").GetUrl2());
  callback("ask", {"name", "v"}, A().Get("v").Get("name").CallMethod(2, ei, "call").Op(A::kReturn));
  {
    // l = new Object(); l.onMouseDown = function () { if (clickUrl) getURL(clickUrl, clickTarget); };
    const A open = A().Get("clickUrl").Get("clickTarget").GetUrl2();
    A press;
    press.Get("clickUrl").Op(A::kNot).If(static_cast<int16_t>(open.bytes().size())).Then(open);
    script.Push("l").Push(0).Push("Object").Op(A::kNewObject).Op(A::kSetVariable);
    script.Get("l").Push("onMouseDown").Function({}, press).Op(A::kSetMember);
    script.Get("l").CallMethod(1, A().Get("Mouse"), "addListener").Op(A::kPop);
  }
  {
    A args;
    args.Push(3).Push(2).Push("pageAdd").CallMethod(3, ei, "call");
    args.Get("tag");
    args.Then(ei).Push("objectID").Op(A::kGetMember);
    args.Then(ei).Push("available").Op(A::kGetMember);
    args.Push("movieReady");
    script.Then(args).CallMethod(5, ei, "call").Op(A::kPop);
  }
  script.Op(A::kStop);

  swf::Movie movie;
  movie.width = 320;
  movie.height = 240;
  movie.background = kScriptStage;
  movie.shapes.push_back({40, 30, 100, 80, kScriptShape});
  movie.frames.push_back({{1, 1, 0, 0}});
  movie.scripts.push_back(script);
  return swf::WriteMovie(movie);
}

}  // namespace flash_test
