// Pieces for the browser tests of the web remote page: the real VXPremote
// program, a stand-in for tessaly's WebSocket server, headless Chromium.
import { spawn } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import { WebSocketServer } from 'ws';

export const WS_PORT = 62002;

export function sleep(ms) {
    return new Promise((resolve) => setTimeout(resolve, ms));
}

// Polls until check() returns a truthy value; throws with what was waited for.
export async function waitFor(check, what, timeoutMs = 5000) {
    const end = Date.now() + timeoutMs;
    for (;;) {
        const v = await check();
        if (v)
            return v;
        if (Date.now() > end)
            throw new Error('timed out waiting for ' + what);
        await sleep(25);
    }
}

export function freePort() {
    return new Promise((resolve, reject) => {
        const srv = net.createServer();
        srv.once('error', reject);
        srv.listen(0, '127.0.0.1', () => {
            const { port } = srv.address();
            srv.close(() => resolve(port));
        });
    });
}

// The real VXPremote with a VXPremote.ini of its own in a temporary folder.
export class VXPremote {
    constructor(binary) {
        this.binary = binary;
        this.dir = mkdtempSync(path.join(os.tmpdir(), 'vxpremote-'));
        this.out = '';
        this.proc = null;
        this.port = 0;
    }

    async start() {
        this.port = await freePort();
        const ini = path.join(this.dir, 'VXPremote.ini');
        writeFileSync(ini, '[Settings]\nPort=' + this.port + '\n');
        this.proc = spawn(this.binary, ['--settings', ini], { stdio: ['ignore', 'pipe', 'pipe'] });
        this.proc.stdout.on('data', (d) => (this.out += d));
        this.proc.stderr.on('data', (d) => (this.out += d));
        await waitFor(() => this.out.includes('serving the remote page'), 'VXPremote to listen');
        return this;
    }

    url(host = '127.0.0.1') {
        return 'http://' + host + ':' + this.port + '/';
    }

    async stop() {
        if (this.proc && this.proc.exitCode === null) {
            const exited = new Promise((resolve) => this.proc.once('exit', resolve));
            this.proc.kill('SIGTERM');
            await exited;
        }
        rmSync(this.dir, { recursive: true, force: true });
    }
}

// Answers like tessaly's WebSocket server: every client is told the cue list
// and the current "next" row when it connects and when anyone sends "load";
// a command that moves the selection sends "next<row>" to every client. Every
// command received is kept in order. `nextDelayMs` holds the "next" after a
// list back for a while, so that a test can look in between.
export class StandInTessaly {
    constructor(cues, selected = 0) {
        this.cues = cues;
        this.selected = selected;
        this.received = [];
        this.connections = 0;
        this.clients = [];
        this.nextDelayMs = 0;
        this.wss = null;
    }

    async start() {
        this.wss = new WebSocketServer({ host: '127.0.0.1', port: WS_PORT });
        await new Promise((resolve, reject) => {
            this.wss.once('listening', resolve);
            this.wss.once('error', reject);
        });
        this.wss.on('connection', (ws) => {
            this.connections++;
            this.clients.push(ws);
            ws.on('close', () => (this.clients = this.clients.filter((c) => c !== ws)));
            ws.on('message', (data, isBinary) => {
                if (!isBinary)
                    this.command(ws, data.toString());
            });
            this.sendList([ws]);
        });
        return this;
    }

    first() {
        return this.clients[0];
    }

    broadcast(message) {
        for (const c of this.clients)
            c.send(message);
    }

    cueListMessage() {
        return [String(this.cues.length), ...this.cues].join('|');
    }

    sendList(to) {
        for (const c of to)
            c.send(this.cueListMessage());
        const next = () => {
            for (const c of to)
                if (c.readyState === 1)
                    c.send('next' + this.selected);
        };
        if (this.nextDelayMs > 0)
            setTimeout(next, this.nextDelayMs);
        else
            next();
    }

    sendNext(row) {
        this.selected = row;
        this.broadcast('next' + row);
    }

    command(ws, text) {
        this.received.push(text);
        if (text === 'load') {
            this.sendList(this.clients);
        } else if (text.startsWith('goto ')) {
            this.sendNext(parseInt(text.slice(5), 10) - 1);
        } else if (text === 'play' || text === 'next') {
            if (this.selected + 1 < this.cues.length)
                this.sendNext(this.selected + 1);
        }
    }

    // Drops every connection from this side, as a restarted tessaly would.
    dropClients() {
        for (const c of this.clients)
            c.terminate();
    }

    async stop() {
        if (!this.wss)
            return;
        this.dropClients();
        await new Promise((resolve) => this.wss.close(resolve));
        this.wss = null;
    }
}

export const PHONE = {
    viewport: { width: 390, height: 844 },
    deviceScaleFactor: 2,
    isMobile: true,
    hasTouch: true,
};

// The page's log box, newest line first.
export async function logLines(page) {
    return page.$$eval('#memo1 > div', (divs) => divs.map((d) => d.textContent));
}

export async function waitForLog(page, line, timeoutMs = 5000) {
    await waitFor(async () => (await logLines(page)).includes(line), 'log line "' + line + '"',
                  timeoutMs);
}

// What the page shows: the banner (visible or not, its text) and whether the
// buttons look usable.
export async function connectionLook(page) {
    return page.evaluate(() => {
        const banner = document.getElementById('banner');
        const style = getComputedStyle(banner);
        const play = getComputedStyle(document.getElementById('btnPlay'));
        return {
            banner: style.display !== 'none' && style.visibility !== 'hidden' && !banner.hidden,
            bannerText: banner.textContent,
            playColour: play.backgroundColor,
            buttonsDisabled: [...document.querySelectorAll('#buttonRegion button')]
                .every((b) => b.getAttribute('aria-disabled') === 'true'),
        };
    });
}

export async function gridRows(page) {
    return page.$$eval('#Grid1 tbody tr', (trs) =>
        trs.map((tr) => ({
            line: tr.cells[0].textContent,
            text: tr.cells[1].textContent,
            active: tr.classList.contains('active'),
        })));
}

export async function activeRows(page) {
    return (await gridRows(page)).flatMap((r, i) => (r.active ? [i] : []));
}

// True once something accepts TCP connections on the port.
export function portOpen(port) {
    return new Promise((resolve) => {
        const s = net.connect({ host: '127.0.0.1', port }, () => {
            s.destroy();
            resolve(true);
        });
        s.on('error', () => resolve(false));
    });
}

// The real tessaly on a show of its own, with its WebSocket server on at
// start-up, logging into the show's folder.
export class Tessaly {
    constructor(binary, dir, cueFile) {
        this.binary = binary;
        this.dir = dir;
        this.cueFile = cueFile;
        this.ini = path.join(dir, 'tessaly.ini');
        this.proc = null;
        this.err = '';
    }

    async start() {
        // Written afresh each time: shutdown rewrites the settings file.
        // Its OSC listener on a free port keeps it clear of other tests.
        writeFileSync(this.ini, '[Settings]\nWebRemoteServerAtStart=1\nLogging=1\nOSCListen=' +
                                    (await freePort()) + '\nNetPort=0\nNetVideo=0\n');
        this.proc = spawn(this.binary,
                          ['--batch', '--audio', 'null', '--settings', this.ini, this.cueFile],
                          { cwd: this.dir, stdio: ['ignore', 'ignore', 'pipe'],
                            env: { ...process.env, QT_QPA_PLATFORM: 'offscreen' } });
        this.proc.stderr.on('data', (d) => (this.err += d));
        await waitFor(() => portOpen(WS_PORT), 'tessaly\'s WebSocket server', 20000);
        return this;
    }

    log() {
        try {
            return readFileSync(path.join(this.dir, 'LogFile.txt'), 'latin1');
        } catch {
            return '';
        }
    }

    async waitForLog(text, timeoutMs = 5000) {
        await waitFor(() => this.log().includes(text), 'tessaly to log "' + text + '"', timeoutMs);
    }

    async stop() {
        if (this.proc && this.proc.exitCode === null) {
            const exited = new Promise((resolve) => this.proc.once('exit', resolve));
            this.proc.kill('SIGTERM');
            await exited;
        }
    }
}
