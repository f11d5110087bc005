// The portal stand-in for one file of end-to-end rows: made when the file loads, listening from
// before its first row until after its last, and what every row does with it: open the viewer on a
// scenario and wait for what the page reports.
import assert from "node:assert/strict";
import { after, before } from "node:test";

import { makeHome, startViewer } from "./harness.mjs";
import { Portal, makeCertificate, scenarioToken } from "./portal/portal.mjs";

export const link = (scenario) => `tarvelinde-viewer:${scenarioToken(scenario)}`;

export function useStandIn() {
  const port = Number(process.env.TV_PORTAL_PORT);
  const certificate = makeCertificate();
  const portal = new Portal({ port, certificate });
  before(() => portal.start());
  after(() => portal.stop());

  // The first report of this kind that arrives or has arrived after the report numbered since.
  const report = (kind, since, timeout) => portal.waitFor(kind, { since, timeout });

  // Starts the viewer on a scenario, in a new home folder unless options.home names one (the other
  // options go to startViewer), and waits until the viewer page has reported that it runs it. since
  // and requests count the reports and the requests the stand-in had before the start.
  async function open(scenario, options = {}) {
    const home = options.home ?? makeHome();
    const since = portal.reports.length;
    const requests = portal.log.length;
    const viewer = startViewer({ home, args: [link(scenario)], certificate: certificate.cert, ...options });
    const page = await portal.waitFor("viewer", { since, timeout: options.timeout });
    assert.equal(page.scenario, scenario);
    return { home, viewer, since, requests };
  }

  return { port, portal, certificate, report, open };
}
