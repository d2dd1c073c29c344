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

  // The runtime puts an element of its own in place of each <embed>/<object>
  // it plays, and the movie's ExternalInterface callbacks exist only on that
  // element. Pages of the time keep the element they made (or an inner
  // <embed> of it) and look movies up by name, so each way leads to the
  // runtime's element: the page's element forwards what it lacks, and
  // document[name], window[name] and document.embeds find the movie.
  var playerOf = new WeakMap(), removedFrom = new WeakMap(), forEmbed = new WeakSet();
  var namesTaken = Object.create(null), playerTags = Object.create(null);
  var playerTag = /^ruffle-(embed|object)(-\d+)?$/;
  function isPlayer(node) { return node.nodeType === 1 && playerTag.test(node.localName); }
  function isPluginElement(node) { return node.nodeType === 1 && (node.localName === "embed" || node.localName === "object"); }
  function forward(element, player) {
    var known = playerOf.has(element);
    playerOf.set(element, player);
    if (known) return;
    // Looked up on the prototype chain only when the element itself has no such property.
    var proto = Object.getPrototypeOf(element);
    try {
      Object.setPrototypeOf(element, new Proxy(proto, {
        get: function (target, key, receiver) {
          var to = playerOf.get(element);
          if (!(key in target) && to && key in to) {
            var value = to[key];
            return typeof value === "function" ? value.bind(to) : value;
          }
          return Reflect.get(target, key, receiver);
        },
        has: function (target, key) {
          var to = playerOf.get(element);
          return key in target || !!(to && key in to);
        },
        getPrototypeOf: function (target) { return target; }  // instanceof and the prototype chain stay as they were
      }));
    } catch (e) {}
  }
  // The movie in the document under a name its page element had: the runtime's element keeps its attributes.
  function playerNamed(name) {
    var byId = document.getElementById(name);
    if (byId && isPlayer(byId)) return byId;
    var named = document.getElementsByName(name);
    for (var i = 0; i < named.length; i++) if (isPlayer(named[i])) return named[i];
    return undefined;
  }
  function exposeName(name) {
    if (!name || namesTaken[name]) return;
    namesTaken[name] = true;
    [document, window].forEach(function (scope) {
      if (name in scope) return;  // the page's own or a built-in property wins
      try {
        Object.defineProperty(scope, name, { configurable: true, get: function () { return playerNamed(name); } });
      } catch (e) {}
    });
  }
  function adopt(original, player) {
    playerTags[player.localName] = true;
    var originals = [original].concat(removedFrom.get(original) || []);
    originals.forEach(function (element) {
      forward(element, player);
      exposeName(element.getAttribute("name"));
      exposeName(element.id);
      if (element.localName === "embed") forEmbed.add(player);
    });
  }
  new MutationObserver(function (records) {
    records.forEach(function (record) {
      var removed = Array.prototype.filter.call(record.removedNodes, isPluginElement);
      if (!removed.length) return;
      // An inner <embed>/<object> the runtime takes out of an <object> before replacing it.
      if (isPluginElement(record.target)) {
        removedFrom.set(record.target, (removedFrom.get(record.target) || []).concat(removed));
        return;
      }
      var added = Array.prototype.filter.call(record.addedNodes, function (n) { return n.nodeType === 1 && isPlayer(n); });
      if (added.length === 1 && removed.length === 1) adopt(removed[0], added[0]);
    });
  }).observe(document, { childList: true, subtree: true });
  // document.embeds: the page's <embed>s and the movies that stand for one, in document order.
  function embedsOf(doc) {
    var found = doc.querySelectorAll(["embed"].concat(Object.keys(playerTags)).join(","));
    var list = Array.prototype.filter.call(found, function (e) { return e.localName === "embed" || forEmbed.has(e); });
    var self = {};
    list.forEach(function (e, i) {
      self[i] = e;
      var name = e.getAttribute("name") || e.id;
      if (name && !(name in self)) self[name] = e;
    });
    Object.defineProperty(self, "length", { value: list.length });
    Object.defineProperty(self, "item", { value: function (i) { return list[i >>> 0] || null; } });
    Object.defineProperty(self, "namedItem", { value: function (name) {
      return list.filter(function (e) { return e.getAttribute("name") === name || e.id === name; })[0] || null;
    } });
    Object.defineProperty(self, Symbol.iterator, { value: function () { return list[Symbol.iterator](); } });
    return self;
  }
  ["embeds", "plugins"].forEach(function (key) {
    try {
      Object.defineProperty(document, key, { configurable: true, get: function () { return embedsOf(document); } });
    } catch (e) {}
  });

  document.addEventListener("loadedmetadata", function (event) {
    var player = event.target, metadata = player && player.metadata;
    if (!metadata || !(metadata.width > 0) || !(metadata.height > 0)) return;
    if (!player.hasAttribute("width") && !player.style.width) player.style.width = metadata.width + "px";
    if (!player.hasAttribute("height") && !player.style.height) player.style.height = metadata.height + "px";
  }, true);
})();
