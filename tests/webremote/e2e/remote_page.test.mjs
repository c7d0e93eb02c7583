// The web remote page in headless Chromium, served by the real VXPremote and
// talking to a stand-in for tessaly's WebSocket server on port 62002.
// Environment: VXPREMOTE (the program), CHROMIUM (default /usr/bin/chromium),
// SCREENSHOT_DIR (where the phone-size screenshot goes).
import assert from 'node:assert/strict';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { chromium } from 'playwright-core';

import {
    activeRows, connectionLook, gridRows, logLines, PHONE, sleep, StandInTessaly, VXPremote,
    waitFor, waitForLog,
} from './harness.mjs';

// As tessaly sends them (URL-encoded), and as the page shows them.
const CUES = ['Q1-Preshow+music', 'Q2-House+to+half', 'Q3-Doors', 'Q4-Storm'];
const SHOWN = ['Q1-Preshow music', 'Q2-House to half', 'Q3-Doors', 'Q4-Storm'];
const screenshotDir = process.env.SCREENSHOT_DIR || os.tmpdir();

let server;
let browser;

before(async () => {
    server = await new VXPremote(process.env.VXPREMOTE).start();
    browser = await chromium.launch({
        executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
        headless: true,
        args: ['--no-sandbox'],
    });
});

after(async () => {
    await browser?.close();
    await server?.stop();
});

// A phone page connected to a fresh stand-in that has answered "load".
async function connectedPhone(cues = CUES, host = '127.0.0.1') {
    const tessaly = await new StandInTessaly(cues).start();
    const context = await browser.newContext(PHONE);
    const page = await context.newPage();
    await page.goto(server.url(host));
    await waitForLog(page, 'Connected');
    // The list came on connecting, and again for the page's own "load".
    await waitFor(() => tessaly.received.includes('load'), '"load"');
    await waitFor(async () => (await logLines(page)).filter((l) => l.startsWith('Loading'))
        .length === 2, 'the cue list');
    assert.equal((await gridRows(page)).length, cues.length + 1);
    return {
        tessaly, page,
        async close() {
            await context.close();
            await tessaly.stop();
        },
    };
}

describe('web remote page', () => {
    test('connects after loading, asks for the cue list and shows it as text', async () => {
        const markup = '<img src=x onerror="window.pwned=1">Q5';
        const t = await connectedPhone([...CUES, markup]);
        try {
            assert.deepEqual(t.tessaly.received, ['load']);
            const rows = await gridRows(t.page);
            // One row per cue plus the empty row the grid keeps below them.
            assert.deepEqual(rows.map((r) => [r.line, r.text]), [
                ['1', SHOWN[0]], ['2', SHOWN[1]], ['3', SHOWN[2]], ['4', SHOWN[3]], ['5', markup],
                ['', ''],
            ]);
            assert.equal(await t.page.$$eval('#Grid1 img', (i) => i.length), 0);
            assert.equal(await t.page.evaluate(() => window.pwned), undefined);
            const log = await logLines(t.page);
            // Oldest line at the bottom: the host, then Connected, then the list.
            assert.deepEqual(log.slice(-3), ['Loading 5', 'Connected', '127.0.0.1']);
            assert.match(await t.page.textContent('#status'), /Connected to tessaly at 127\.0\.0\.1/);
        } finally {
            await t.close();
        }
    });

    test('descriptions are decoded: "+" is a blank, %-sequences are UTF-8, the rest stays',
         async () => {
        const cases = [
            ['Q3-%C3%9Cberture+%E2%80%93+Caf%C3%A9', 'Q3-\u00dcberture \u2013 Caf\u00e9'],
            ['Q4-Storm+%26+%3Crain%3E', 'Q4-Storm & <rain>'],
            ['Q5-50%25+off', 'Q5-50% off'],
            ['Q6-100%+sure', 'Q6-100% sure'],        // "%" without two hex digits
            ['Q7-%E2%82+cut', 'Q7-%E2%82 cut'],      // a cut UTF-8 sequence
            ['Q8-%FF%C3%A9', 'Q8-%FF\u00e9'],         // an invalid byte, then a valid one
            ['Q9-%zz%4', 'Q9-%zz%4'],
            ['%F0%9F%8E%AD+Mask', '\u{1F3AD} Mask'],
        ];
        const t = await connectedPhone(cases.map((c) => c[0]));
        try {
            const rows = await gridRows(t.page);
            assert.deepEqual(rows.slice(0, cases.length).map((r) => r.text), cases.map((c) => c[1]));
        } finally {
            await t.close();
        }
    });

    test('a tap on the third row sends "goto 3"; Play plays and "next" moves the highlight',
         async () => {
        const t = await connectedPhone();
        try {
            await t.page.tap('#Grid1 tr[data-row="2"]');
            await waitFor(() => t.tessaly.received.includes('goto 3'), '"goto 3"');
            assert.deepEqual(await activeRows(t.page), [2]);
            await waitForLog(t.page, 'Goto 3');

            await t.page.tap('#btnPlay');
            await waitFor(() => t.tessaly.received.includes('play'), '"play"');
            // The stand-in moved on to row 3 and said so.
            await waitForLog(t.page, 'Next 3');
            assert.deepEqual(await activeRows(t.page), [3]);

            t.tessaly.sendNext(0);
            await waitForLog(t.page, 'Next 0');
            assert.deepEqual(await activeRows(t.page), [0]);
            // The empty row below the cues stands for no cue and sends nothing.
            const before = t.tessaly.received.length;
            await t.page.tap('#Grid1 tr.filler');
            await sleep(200);
            assert.equal(t.tessaly.received.length, before);
        } finally {
            await t.close();
        }
    });

    test('every button sends its command', async () => {
        const t = await connectedPhone();
        try {
            const buttons = [
                ['#btnPlay', 'Play', 'play'], ['#btnPause', 'Pause', 'pause'],
                ['#btnback', '<<', 'move-'], ['#btnfrwd', '>>', 'move+'],
                ['#btnresume', 'Resume', 'resume'], ['#btnNext', 'Next', 'next'],
                ['#btnfade', 'Fade', 'fade'], ['#btnStop', 'Stop', 'stop'],
            ];
            for (const [selector, caption, command] of buttons) {
                assert.equal(await t.page.textContent(selector), caption);
                const n = t.tessaly.received.length;
                await t.page.click(selector);
                await waitFor(() => t.tessaly.received.length > n, command);
                assert.equal(t.tessaly.received[n], command);
            }
        } finally {
            await t.close();
        }
    });

    test('while disconnected the buttons are grey, a banner says so and a press is refused',
         async () => {
        const t = await connectedPhone();
        try {
            const online = await connectionLook(t.page);
            assert.equal(online.banner, false);
            assert.equal(online.buttonsDisabled, false);

            t.tessaly.dropClients();
            await waitForLog(t.page, 'Disconnected');
            const offline = await connectionLook(t.page);
            assert.equal(offline.banner, true);
            assert.match(offline.bannerText, /not connected/i);
            assert.equal(offline.buttonsDisabled, true);
            assert.notEqual(offline.playColour, online.playColour);
            await t.page.screenshot({
                path: path.join(screenshotDir, 'webremote-phone-disconnected.png') });

            // A press now is refused on the page, visibly; nothing is sent
            // later behind the operator's back.
            // (Forced: the button says it is disabled, and a finger taps anyway.)
            const before = t.tessaly.received.length;
            await t.page.tap('#btnStop', { force: true });
            await waitForLog(t.page, 'Not sent: stop');
            assert.match((await connectionLook(t.page)).bannerText, /Stop.*not sent/i);
            // The press made the page try again at once; the next press goes out.
            await waitForLog(t.page, 'Connected', 5000);
            await waitFor(async () => !(await connectionLook(t.page)).banner, 'the banner to go');
            await t.page.tap('#btnStop');
            await waitFor(() => t.tessaly.received.includes('stop'), '"stop"');
            assert.deepEqual(t.tessaly.received.slice(before).filter((c) => c !== 'load'), ['stop']);
            assert.equal(t.tessaly.connections, 2);
        } finally {
            await t.close();
        }
    });

    test('on every connection the highlight waits for tessaly\'s "next"', async () => {
        const t = await connectedPhone();
        try {
            t.tessaly.sendNext(3);
            await waitFor(async () => (await activeRows(t.page))[0] === 3, 'row 4 highlighted');
            // tessaly restarts with the first cue ready; its "next" comes a
            // moment after the list.
            t.tessaly.selected = 0;
            t.tessaly.nextDelayMs = 1500;
            t.tessaly.dropClients();
            await waitForLog(t.page, 'Disconnected');
            assert.deepEqual(await activeRows(t.page), []);
            await waitFor(async () => (await logLines(t.page)).filter((l) => l === 'Connected')
                .length === 2, 'the new connection', 8000);
            await waitFor(async () => (await logLines(t.page)).filter((l) => l.startsWith('Loading'))
                .length >= 2, 'the list again');
            assert.deepEqual(await activeRows(t.page), []);
            await waitFor(async () => (await activeRows(t.page))[0] === 0, 'row 1 highlighted');
        } finally {
            await t.close();
        }
    });

    test('without tessaly the page says so, drops the press and connects when it is back',
         async () => {
        const t = await connectedPhone();
        try {
            await t.tessaly.stop();
            await waitForLog(t.page, 'Disconnected');
            await waitFor(async () => /not reachable/.test(await t.page.textContent('#status')),
                          'the "not reachable" status');
            assert.equal((await connectionLook(t.page)).banner, true);
            await t.page.tap('#btnPlay', { force: true });
            await waitForLog(t.page, 'Not sent: play', 1000);

            await t.tessaly.start();
            // The page retries by itself and reloads the list; the old press stays dropped.
            await waitFor(() => t.tessaly.received.includes('load'), 'a reconnection', 20000);
            await waitFor(async () => /Connected/.test(await t.page.textContent('#status')),
                          'the connected status');
            assert.ok(!t.tessaly.received.includes('play'));
        } finally {
            await t.close();
        }
    });

    test('a cue list with a missing item stops filling and says which cue', async () => {
        const t = await connectedPhone(['A']);
        try {
            t.tessaly.first().send('4|Q1|Q2');
            await waitForLog(t.page, 'Error with cue 2');
            const rows = await gridRows(t.page);
            assert.deepEqual(rows.map((r) => [r.line, r.text]), [
                ['1', 'Q1'], ['2', 'Q2'], ['', ''], ['', ''], ['', ''],
            ]);
            // Other text ("pong", say) changes nothing.
            t.tessaly.first().send('pong');
            t.tessaly.first().send('nextx');
            await sleep(200);
            assert.equal((await gridRows(t.page)).length, 5);
        } finally {
            await t.close();
        }
    });

    test('a page opened by host name connects to that name', async () => {
        const t = await connectedPhone(CUES, 'localhost');
        try {
            assert.equal((await logLines(t.page)).at(-1), 'localhost');
        } finally {
            await t.close();
        }
    });

    test('sends "ping" every 30 seconds', async () => {
        const tessaly = await new StandInTessaly(CUES).start();
        const context = await browser.newContext(PHONE);
        try {
            const page = await context.newPage();
            await page.clock.install();
            await page.goto(server.url());
            await page.clock.runFor(600);
            await waitForLog(page, 'Connected');
            await page.clock.runFor(300);
            await waitFor(() => tessaly.received.includes('load'), '"load"');
            assert.ok(!tessaly.received.includes('ping'));
            await page.clock.runFor(30000);
            await waitFor(() => tessaly.received.includes('ping'), '"ping"');
            await page.clock.runFor(30000);
            await waitFor(() => tessaly.received.filter((c) => c === 'ping').length === 2,
                          'a second "ping"');
        } finally {
            await context.close();
            await tessaly.stop();
        }
    });

    test('fits phones upright and sideways: layout, touch targets, no sideways scrolling',
         async () => {
        const cues = Array.from({ length: 12 }, (_, i) => 'Q' + (i + 1) + '-Cue+' + (i + 1));
        const t = await connectedPhone(cues);
        try {
            t.tessaly.sendNext(1);
            await waitForLog(t.page, 'Next 1');
            for (const viewport of [{ width: 390, height: 844 }, { width: 844, height: 390 },
                                    { width: 320, height: 568 }, { width: 568, height: 320 }]) {
                const name = viewport.width + 'x' + viewport.height;
                const sideways = viewport.width > viewport.height;
                await t.page.setViewportSize(viewport);
                await t.page.screenshot({ path: path.join(screenshotDir,
                                                          'webremote-phone-' + name + '.png') });
                const box = await t.page.evaluate(() => {
                    const r = (id) => document.getElementById(id).getBoundingClientRect();
                    const buttons = [...document.querySelectorAll('#buttonRegion button')];
                    const rects = buttons.map((b) => b.getBoundingClientRect());
                    const grid = r('gridRegion');
                    const rows = [...document.querySelectorAll('#Grid1 tr')]
                        .map((tr) => tr.getBoundingClientRect());
                    return {
                        vw: innerWidth, vh: innerHeight, outer: r('outer'), grid,
                        buttons: r('buttonRegion'), memo: r('memo1'),
                        minButtonW: Math.min(...rects.map((b) => b.width)),
                        minButtonH: Math.min(...rects.map((b) => b.height)),
                        minRowH: Math.min(...rows.map((b) => b.height)),
                        // Rows wholly inside the grid region as it scrolls.
                        rowsShown: rows.filter((b) => b.top >= grid.top - 0.5 &&
                                                      b.bottom <= grid.bottom + 0.5).length,
                        clipped: buttons.filter((b) => b.scrollWidth > b.clientWidth).map((b) => b.id),
                        scrollW: document.documentElement.scrollWidth,
                    };
                });
                const near = (a, b, what) =>
                    assert.ok(Math.abs(a - b) <= 1.5, name + ' ' + what + ': ' + a + ' vs ' + b);
                near(box.outer.width, box.vw * 0.9, 'outer width');
                near(box.outer.height, box.vh * 0.95, 'outer height');
                near(box.outer.left, (box.vw - box.outer.width) / 2, 'centred across');
                near(box.outer.top, (box.vh - box.outer.height) / 2, 'centred down');
                if (sideways) {
                    // The width is used: the list beside the buttons, as tall as it can be.
                    assert.ok(box.grid.right <= box.buttons.left, name + ': list beside the buttons');
                    near(box.grid.top, box.outer.top, 'list at the top');
                    near(box.grid.bottom, box.outer.bottom, 'list down to the bottom');
                    assert.ok(box.rowsShown >= 6, name + ': ' + box.rowsShown + ' rows shown');
                } else {
                    near(box.grid.height, box.outer.height / 3, 'grid in the top third');
                    near(box.buttons.top, box.grid.bottom + 4, 'buttons 4 px below the grid');
                }
                assert.ok(box.memo.top >= box.buttons.bottom, name + ': log box below the buttons');
                assert.ok(box.minButtonW >= 44 && box.minButtonH >= 44, name + ': button targets');
                assert.ok(box.minRowH >= 44, name + ': row targets');
                assert.deepEqual(box.clipped, [], name + ': captions fit their buttons');
                assert.ok(box.scrollW <= box.vw, name + ': no sideways scrolling');
            }
        } finally {
            await t.close();
        }
    });

    test('fits a desktop window as well', async () => {
        const tessaly = await new StandInTessaly(CUES).start();
        const context = await browser.newContext({ viewport: { width: 1280, height: 800 } });
        try {
            const page = await context.newPage();
            await page.goto(server.url());
            await waitForLog(page, 'Connected');
            await waitFor(async () => (await gridRows(page)).length === CUES.length + 1, 'the list');
            const outer = await page.$eval('#outer', (e) => e.getBoundingClientRect().toJSON());
            assert.ok(Math.abs(outer.width - 1152) <= 1.5 && Math.abs(outer.height - 760) <= 1.5);
            await page.click('#Grid1 tr[data-row="1"]');
            await waitFor(() => tessaly.received.includes('goto 2'), '"goto 2"');
            await page.screenshot({ path: path.join(screenshotDir, 'webremote-desktop.png') });
        } finally {
            await context.close();
            await tessaly.stop();
        }
    });
});
