// The web remote page in headless Chromium against the real tessaly: served
// by the real VXPremote, talking to tessaly's WebSocket server on 62002.
// Environment: VXPREMOTE, TESSALY, MAKE_REMOTE_SHOW (writes the show),
// CHROMIUM (default /usr/bin/chromium), SCREENSHOT_DIR.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { chromium } from 'playwright-core';

import {
    activeRows, connectionLook, gridRows, logLines, PHONE, Tessaly, VXPremote, waitFor, waitForLog,
} from './harness.mjs';

const screenshotDir = process.env.SCREENSHOT_DIR || os.tmpdir();
// tessaly sends them URL-encoded; the page shows them as they are named.
const SHOWN = ['Q1-Preshow music', 'Q2-House to half', 'Q3-\u00dcberture \u2013 Caf\u00e9',
               'Q4-Storm & <rain>'];

let dir;
let server;
let tessaly;
let browser;

before(async () => {
    dir = mkdtempSync(path.join(os.tmpdir(), 'tessaly-remote-'));
    const made = spawnSync(process.env.MAKE_REMOTE_SHOW, [dir], { stdio: 'inherit' });
    assert.equal(made.status, 0, 'the test show');
    server = await new VXPremote(process.env.VXPREMOTE).start();
    tessaly = await new Tessaly(process.env.TESSALY, dir, path.join(dir, 'show.cue')).start();
    browser = await chromium.launch({
        executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
        headless: true,
        args: ['--no-sandbox'],
    });
});

after(async () => {
    await browser?.close();
    await tessaly?.stop();
    await server?.stop();
    if (dir)
        rmSync(dir, { recursive: true, force: true });
});

test('the page drives tessaly: cue list, goto, Play, Next, "next", two phones, reconnection', async () => {
    const context = await browser.newContext(PHONE);
    const page = await context.newPage();
    try {
        await page.goto(server.url());
        await waitForLog(page, 'Connected', 10000);
        await waitFor(async () => (await gridRows(page)).length === SHOWN.length + 1,
                      'the cue list', 10000);
        assert.deepEqual((await gridRows(page)).slice(0, 4).map((r) => [r.line, r.text]),
                         SHOWN.map((t, i) => [String(i + 1), t]));
        await tessaly.waitForLog('WSRcvd: load');

        // A tap on the third row makes it the next cue in tessaly, which says so.
        await page.tap('#Grid1 tr[data-row="2"]');
        await tessaly.waitForLog('WSRcvd: goto 3');
        await waitForLog(page, 'Next 2');
        assert.deepEqual(await activeRows(page), [2]);

        // Play runs it (its cues do not advance by themselves); Next plays
        // the one after it, and tessaly's "next" moves the highlight.
        await page.tap('#btnPlay');
        await tessaly.waitForLog('Playing 3 ');
        await page.tap('#btnNext');
        await tessaly.waitForLog('WSRcvd: next');
        await waitForLog(page, 'Next 3');
        await tessaly.waitForLog('Playing 4 ');
        assert.deepEqual(await activeRows(page), [3]);
        await page.screenshot({ path: path.join(screenshotDir, 'webremote-phone.png') });

        // A second phone (the stage manager's) gets the list and the same
        // "next" row; both follow every change, and one leaving does not
        // affect the other.
        const second = await context.newPage();
        await second.goto(server.url());
        await waitForLog(second, 'Connected', 10000);
        await waitFor(async () => (await activeRows(second)).length === 1, 'its highlight', 10000);
        assert.deepEqual((await gridRows(second)).slice(0, 4).map((r) => r.text), SHOWN);
        assert.deepEqual(await activeRows(second), [3]);
        await second.tap('#Grid1 tr[data-row="1"]');
        await tessaly.waitForLog('WSRcvd: goto 2');
        await waitFor(async () => (await activeRows(page))[0] === 1, 'the first phone to follow');
        await second.close();
        await tessaly.waitForLog('WSDisconnected');
        const nexts = async () => (await logLines(page)).filter((l) => l === 'Next 0').length;
        const before = await nexts();
        await page.tap('#Grid1 tr[data-row="0"]');
        await waitFor(async () => (await nexts()) === before + 1, 'tessaly\'s "next0"');
        assert.deepEqual(await activeRows(page), [0]);

        // tessaly restarts under the phone, with its first cue ready: the
        // page says it is not connected, then shows the list with no
        // highlight until tessaly's "next" puts it on the first row, which
        // is what Play then plays.
        await page.tap('#Grid1 tr[data-row="2"]');
        await waitFor(async () => (await activeRows(page))[0] === 2, 'row 3 highlighted');
        await tessaly.stop();
        const logBefore = tessaly.log().length;
        await waitForLog(page, 'Disconnected');
        assert.equal((await connectionLook(page)).banner, true);
        assert.deepEqual(await activeRows(page), []);
        await tessaly.start();
        await waitFor(async () => (await logLines(page)).filter((l) => l === 'Connected').length === 2,
                      'the second connection', 15000);
        await waitFor(async () => (await activeRows(page)).length === 1, 'a highlight', 10000);
        assert.deepEqual(await activeRows(page), [0]);
        assert.equal((await connectionLook(page)).banner, false);
        await page.tap('#btnPlay');
        await waitFor(() => tessaly.log().slice(logBefore).includes('Playing '), 'a cue to play',
                      10000);
        assert.match(tessaly.log().slice(logBefore), /Playing 1 /);
        assert.doesNotMatch(tessaly.log().slice(logBefore), /Playing [2-4] /);
        for (const viewport of [{ width: 390, height: 844 }, { width: 844, height: 390 }]) {
            await page.setViewportSize(viewport);
            await page.screenshot({ path: path.join(screenshotDir, 'webremote-tessaly-' +
                                                    viewport.width + 'x' + viewport.height + '.png') });
        }
    } catch (e) {
        // What both sides saw, for the failure report.
        console.log('page log (newest first):\n' + (await logLines(page)).join('\n'));
        console.log('tessaly log:\n' + tessaly.log() + '\ntessaly stderr:\n' + tessaly.err);
        throw e;
    } finally {
        await context.close();
    }
});
