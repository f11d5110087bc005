// Runs in the bridge's own world, in every top document. A link or a form of the page that leads
// where the viewer would refuse to go is refused here, before the engine starts the navigation:
// a navigation that the engine starts stops every load of the document, the page's fetches and
// requests under way included, even when the content filter then blocks its request. The address
// goes to the native side, which checks it once more and hands it to the browser.
//
// The listeners belong to this world: the page cannot name them, so it cannot remove them. They
// decide at the end of the event's way, after every listener of the page, so that a page that
// routes its own links (preventDefault, then pushState) keeps doing so.
(() => {
  const server = "__SERVER__".toLowerCase();
  const handler = window.webkit?.messageHandlers?.["tarvelinde-navigation"];
  if (!handler) {
    return;
  }

  // What the viewer lets load: the two viewer documents of the portal, with any query and without a
  // fragment, compared as the canonical address, as the content filter compares it.
  const admitted = (href) =>
    href.startsWith(server) && /^\/viewer(\/local)?(\?[^#]*)?$/.test(href.slice(server.length));
  // A change of the fragment inside the document shown has no request and stays the page's own.
  const sameDocument = (url) => {
    const here = new URL(location.href);
    here.hash = "";
    const there = new URL(url.href);
    there.hash = "";
    return url.href.includes("#") && there.href === here.href;
  };
  // What a navigation to href does: nothing of ours (a script address, a fragment), a load the
  // filter admits, or a refusal.
  const refused = (href, { download = false } = {}) => {
    let url;
    try {
      url = new URL(href, document.baseURI);
    } catch {
      return null;
    }
    if (url.protocol === "javascript:") {
      return null;
    }
    if (download) {
      return url.href;
    }
    if (sameDocument(url) || admitted(url.href)) {
      return null;
    }
    return url.href;
  };
  const handOff = (event, address) => {
    event.preventDefault();
    handler.postMessage(address);
  };

  // Targets that navigate this top document or open a new window; any other name is a frame's
  // (which loads freely) or a new window's, and neither stops this document's loads.
  const ownTargets = new Set(["", "_self", "_top", "_parent", "_blank"]);
  const targetOf = (element) => {
    const own = element.getAttribute("target");
    const base = document.querySelector("base[target]");
    return (own ?? base?.getAttribute("target") ?? "").trim().toLowerCase();
  };

  const linkOf = (event) => {
    for (const node of event.composedPath()) {
      if (node instanceof HTMLAnchorElement || node instanceof HTMLAreaElement) {
        return node.hasAttribute("href") ? node : null;
      }
      if (node instanceof SVGAElement) {
        return node.href?.baseVal ? node : null;
      }
    }
    return null;
  };
  const hrefOf = (link) => (link instanceof SVGAElement ? link.href.baseVal : link.href);

  const onClick = (event) => {
    if (event.defaultPrevented || (event.type === "auxclick" && event.button !== 1)) {
      return;
    }
    const link = linkOf(event);
    if (!link || !ownTargets.has(targetOf(link))) {
      return;
    }
    const address = refused(hrefOf(link), { download: link.hasAttribute("download") });
    if (address !== null) {
      handOff(event, address);
    }
  };

  const onSubmit = (event) => {
    if (event.defaultPrevented) {
      return;
    }
    const form = event.target;
    if (!(form instanceof HTMLFormElement)) {
      return;
    }
    const submitter = event.submitter;
    const attribute = (name, fallback) =>
      submitter?.hasAttribute(`form${name}`) ? submitter.getAttribute(`form${name}`) : fallback;
    const method = (attribute("method", form.getAttribute("method")) ?? "get").trim().toLowerCase();
    if (method === "dialog") {
      return;
    }
    if (!ownTargets.has((attribute("target", form.getAttribute("target")) ?? targetOf(form)).trim().toLowerCase())) {
      return;
    }
    let url;
    try {
      url = new URL(attribute("action", form.getAttribute("action")) || location.href, document.baseURI);
    } catch {
      return;
    }
    if (method !== "post" && url.protocol !== "javascript:" && url.protocol !== "mailto:") {
      url.search = new URLSearchParams(
        [...new FormData(form, submitter ?? undefined)].filter(([, value]) => typeof value === "string"),
      ).toString();
    }
    const address = refused(url.href);
    if (address !== null) {
      handOff(event, address);
    }
  };

  // Listeners run in the order they were added, and the page adds its own later. So the deciding
  // listener is added once more, as the last one, whenever an event begins its way at this window.
  const deciders = { click: onClick, auxclick: onClick, submit: onSubmit };
  const movers = Object.fromEntries(
    Object.entries(deciders).map(([type, decide]) => [
      type,
      () => {
        window.removeEventListener(type, decide);
        window.addEventListener(type, decide);
      },
    ]),
  );
  for (const [type, decide] of Object.entries(deciders)) {
    window.addEventListener(type, movers[type], true);
    window.addEventListener(type, decide);
  }
})();
