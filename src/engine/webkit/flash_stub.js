(function () {
  "use strict";
  if (window.RufflePlayer) return;
  window.RufflePlayer = { config: {
    publicPath: %PUBLIC_PATH%,
    polyfills: true,
    favorFlash: false,
    autoplay: "on",
    unmuteOverlay: "hidden",
    splashScreen: false,
    contextMenu: "off",
    showSwfDownload: false,
    warnOnUnsupportedContent: false,
    letterbox: "off",
    logLevel: "error",
    preferredRenderer: "canvas"
  } };
  var types = ["application/x-shockwave-flash", "application/futuresplash",
               "application/x-shockwave-flash2-preview", "application/vnd.adobe.flash.movie"];

  // An array-like list of plug-ins or MIME types that more entries can be installed into.
  function List(tag, key, entries) {
    var list = [], named = Object.create(null), self = {};
    Object.defineProperty(self, "install", { value: function (entry) {
      if (!entry || named[entry[key]]) return;
      Object.defineProperty(self, list.length, { value: entry, enumerable: true, configurable: true });
      Object.defineProperty(self, entry[key], { value: entry, configurable: true });
      list.push(entry);
      named[entry[key]] = entry;
    } });
    Object.defineProperty(self, "item", { value: function (i) { return list[i >>> 0] || null; } });
    Object.defineProperty(self, "namedItem", { value: function (name) { return named[name] || null; } });
    Object.defineProperty(self, "refresh", { value: function () {} });
    Object.defineProperty(self, "length", { get: function () { return list.length; } });
    Object.defineProperty(self, Symbol.iterator, { value: function () { return list[Symbol.iterator](); } });
    Object.defineProperty(self, Symbol.toStringTag, { value: tag });
    for (var i = 0; entries && i < entries.length; i++) self.install(entries[i]);
    return self;
  }
  try {
    if (!navigator.plugins.namedItem("Shockwave Flash")) {
      var plugin = List("Plugin", "type");
      Object.defineProperty(plugin, "name", { value: "Shockwave Flash", enumerable: true });
      Object.defineProperty(plugin, "description", { value: %DESCRIPTION% || "Shockwave Flash 32.0 r0", enumerable: true });
      Object.defineProperty(plugin, "filename", { value: "ruffle.js", enumerable: true });
      types.forEach(function (type) {
        plugin.install({ type: type, description: "Shockwave Flash",
                         suffixes: type === "application/futuresplash" ? "spl" : "swf", enabledPlugin: plugin });
      });
      var plugins = List("PluginArray", "name", navigator.plugins);
      plugins.install(plugin);
      var mimeTypes = List("MimeTypeArray", "type", navigator.mimeTypes);
      for (var i = 0; i < plugin.length; i++) mimeTypes.install(plugin[i]);
      Object.defineProperty(navigator, "plugins", { value: plugins, configurable: true });
      Object.defineProperty(navigator, "mimeTypes", { value: mimeTypes, configurable: true });
    }
  } catch (e) {}

  function isSwfUrl(url) {
    if (!url) return false;
    try { return /\.(swf|spl)$/i.test(new URL(url, location.href).pathname); } catch (e) { return false; }
  }
  function isFlash(element) {
    var type = (element.getAttribute("type") || "").split(";")[0].trim().toLowerCase();
    if (types.indexOf(type) >= 0) return true;
    if (element.localName === "embed") return isSwfUrl(element.getAttribute("src"));
    if ((element.getAttribute("classid") || "").toLowerCase() === "clsid:d27cdb6e-ae6d-11cf-96b8-444553540000" ||
        isSwfUrl(element.getAttribute("data")))
      return true;
    var params = element.getElementsByTagName("param");
    for (var i = 0; i < params.length; i++) {
      if (/^(movie|src)$/i.test(params[i].getAttribute("name") || "") && isSwfUrl(params[i].getAttribute("value")))
        return true;
    }
    return false;
  }
  var embeds = document.getElementsByTagName("embed"), objects = document.getElementsByTagName("object");
  var observer = new MutationObserver(scan);
  function scan() {
    var found = false, i;
    for (i = 0; !found && i < embeds.length; i++) found = isFlash(embeds[i]);
    for (i = 0; !found && i < objects.length; i++) found = isFlash(objects[i]);
    if (!found) return;
    observer.disconnect();
    var script = document.createElement("script");
    script.src = %LOADER_URL%;
    script.onload = script.onerror = function () { script.remove(); };
    (document.head || document.documentElement).appendChild(script);
  }
  observer.observe(document, { childList: true, subtree: true, attributes: true,
                               attributeFilter: ["type", "src", "data", "classid", "name", "value"] });

  document.addEventListener("loadedmetadata", function (event) {
    var player = event.target, metadata = player && player.metadata;
    if (!metadata || !(metadata.width > 0) || !(metadata.height > 0)) return;
    if (!player.hasAttribute("width") && !player.style.width) player.style.width = metadata.width + "px";
    if (!player.hasAttribute("height") && !player.style.height) player.style.height = metadata.height + "px";
  }, true);
})();
