#!/usr/bin/python3
"""The report of a `policecar simulate` run: reads OUT/simulation.json and the
sessions of every run (OUT/runs/NAME/sessions.jsonl) and writes
OUT/summary.txt, OUT/summary.json and OUT/report.html (plotly, with its
script beside it as plotly.min.js).

Figures: retention by day, the progression funnel by level, coins earned and
spent per active player by day, ads per session by page. With a second
configuration (--vs) every figure shows both side by side, and the summary
gives their difference with a 95% interval over the seeds played.
"""

import collections
import json
import math
import os
import sys

import plotly.graph_objects as go
import plotly.io as pio
import plotly.offline

COLORS = {"base": "#1f77b4", "vs": "#d62728"}
# Two-sided 95% points of Student's t by degrees of freedom (then the normal's).
T95 = {1: 12.706, 2: 4.303, 3: 3.182, 4: 2.776, 5: 2.571, 6: 2.447, 7: 2.365, 8: 2.306, 9: 2.262, 10: 2.228,
       15: 2.131, 20: 2.086, 30: 2.042}


def t95(df):
    if df <= 0:
        return float("nan")
    for k in sorted(T95):
        if df <= k:
            return T95[k]
    return 1.96


def mean_interval(values):
    """Mean and half-width of its 95% interval (nan with a single value)."""
    n = len(values)
    if n == 0:
        return float("nan"), float("nan")
    m = sum(values) / n
    if n == 1:
        return m, float("nan")
    sd = math.sqrt(sum((v - m) ** 2 for v in values) / (n - 1))
    return m, t95(n - 1) * sd / math.sqrt(n)


def read_sessions(path):
    with open(path, encoding="utf-8") as f:
        return [json.loads(line) for line in f if line.strip()]


class Run:
    """The figures of one run (one configuration, one seed)."""

    def __init__(self, sessions, players, days):
        self.players = players
        self.days = days
        self.sessions = sessions
        active = [set() for _ in range(days)]
        completed = collections.defaultdict(set)
        self.earned = [collections.Counter() for _ in range(days)]
        self.spent = [collections.Counter() for _ in range(days)]
        self.inter_by_page = collections.Counter()
        self.rewarded_by_page = collections.Counter()
        self.totals = collections.Counter()
        for s in sessions:
            d = s["day"]
            active[d].add(s["player"])
            for level in s["levels"]["completedLevels"]:
                completed[level].add(s["player"])
            self.earned[d].update(s["coins"]["earned"])
            self.spent[d].update(s["coins"]["spent"])
            self.inter_by_page.update(s["interstitials"]["byPage"])
            self.rewarded_by_page.update(s["rewarded"]["byPage"])
            t = self.totals
            t["sessions"] += 1
            t["levels started"] += s["levels"]["started"]
            t["levels completed"] += s["levels"]["completed"]
            t["levels failed"] += s["levels"]["failed"]
            t["car jumps"] += s["carJumps"]["count"]
            t["interstitials"] += sum(s["interstitials"]["byPage"].values())
            t["rewarded videos"] += sum(s["rewarded"]["byPage"].values())
            t["fill failures"] += s["fillFailures"]
            t["rewards paid"] += s["rewardsPaid"]
            t["rewards lost"] += s["rewardsLost"]
            t["rewards doubled"] += s["rewardsDoubled"]
            t["coins earned"] += sum(s["coins"]["earned"].values())
            t["coins spent"] += sum(s["coins"]["spent"].values())
            t["notifications opened"] += s["notifications"]["opened"]
            t["return rewards"] += s["returnRewards"]
            t["exit pop-ups"] += s["exitPopUps"]
            t["left unexpectedly"] += s["end"] == "left"
        self.active = [len(a) for a in active]
        self.retention = [a / players for a in self.active]
        top = max(completed) if completed else 0
        self.funnel = [len(completed.get(level, ())) / players for level in range(1, top + 1)]

    def metrics(self):
        t = self.totals
        per_session = max(t["sessions"], 1)
        m = collections.OrderedDict()
        for day in (1, 7, 30):
            if day < self.days:
                m["retention D%d" % day] = self.retention[day]
        m["sessions per player"] = t["sessions"] / self.players
        m["levels completed per player"] = t["levels completed"] / self.players
        m["share of level plays failed"] = t["levels failed"] / max(t["levels started"], 1)
        m["interstitials per session"] = t["interstitials"] / per_session
        m["rewarded videos per session"] = t["rewarded videos"] / per_session
        m["coins earned per player"] = t["coins earned"] / self.players
        m["coins spent per player"] = t["coins spent"] / self.players
        m["share of sessions left unexpectedly"] = t["left unexpectedly"] / per_session
        m["rewards paid"] = t["rewards paid"]
        m["rewards lost or doubled"] = t["rewards lost"] + t["rewards doubled"]
        return m


def figure(title, xtitle, ytitle):
    fig = go.Figure()
    fig.update_layout(title=title, xaxis_title=xtitle, yaxis_title=ytitle, template="plotly_white",
                      height=380, margin=dict(l=60, r=20, t=60, b=50), barmode="group")
    return fig


def series_band(runs, values):
    """Per x: mean over seeds and its interval, for a list of per-run lists."""
    width = max(len(v) for v in values)
    means, errs = [], []
    for i in range(width):
        m, e = mean_interval([v[i] if i < len(v) else 0.0 for v in values])
        means.append(m)
        errs.append(0.0 if math.isnan(e) else e)
    return means, errs


def build_figures(groups, names):
    figs = []
    fig = figure("Retention by day", "day", "share of players active")
    for label, runs in groups.items():
        m, e = series_band(runs, [r.retention for r in runs])
        fig.add_trace(go.Scatter(x=list(range(len(m))), y=m, name=names[label], mode="lines+markers",
                                 error_y=dict(type="data", array=e, visible=True), line=dict(color=COLORS[label])))
    figs.append(("retention", fig))

    fig = figure("Progression funnel", "level", "share of players who completed it")
    for label, runs in groups.items():
        m, e = series_band(runs, [r.funnel for r in runs])
        fig.add_trace(go.Bar(x=list(range(1, len(m) + 1)), y=m, name=names[label], marker_color=COLORS[label],
                             error_y=dict(type="data", array=e, visible=True)))
    figs.append(("funnel", fig))

    fig = figure("Coin economy: per active player and day", "day", "coins")
    for label, runs in groups.items():
        earned = [[sum(r.earned[d].values()) / max(r.active[d], 1) for d in range(r.days)] for r in runs]
        spent = [[sum(r.spent[d].values()) / max(r.active[d], 1) for d in range(r.days)] for r in runs]
        for what, values, dash in (("earned", earned, "solid"), ("spent", spent, "dot")):
            m, e = series_band(runs, values)
            fig.add_trace(go.Scatter(x=list(range(len(m))), y=m, name="%s: %s" % (names[label], what),
                                     mode="lines+markers", line=dict(color=COLORS[label], dash=dash),
                                     error_y=dict(type="data", array=e, visible=True)))
    figs.append(("coins", fig))

    fig = figure("Ads per session by page", "page", "ads per session")
    pages = sorted({p for runs in groups.values() for r in runs for p in
                    list(r.inter_by_page) + list(r.rewarded_by_page)})
    for label, runs in groups.items():
        for kind, attr in (("interstitial", "inter_by_page"), ("rewarded", "rewarded_by_page")):
            values = [[getattr(r, attr)[p] / max(r.totals["sessions"], 1) for p in pages] for r in runs]
            m, e = series_band(runs, values)
            fig.add_trace(go.Bar(x=pages, y=m, name="%s: %s" % (names[label], kind), marker_color=COLORS[label],
                                 opacity=1.0 if kind == "interstitial" else 0.55,
                                 error_y=dict(type="data", array=e, visible=True)))
    figs.append(("ads", fig))
    return figs


def fmt(v):
    if isinstance(v, float) and math.isnan(v):
        return "-"
    if isinstance(v, int) or float(v).is_integer() and abs(v) >= 10:
        return "%d" % v
    return "%.3f" % v


def summarize(groups, about):
    rows = []
    metric_names = list(groups["base"][0].metrics())
    for name in metric_names:
        row = {"metric": name}
        per = {}
        for label, runs in groups.items():
            values = [r.metrics()[name] for r in runs]
            per[label] = values
            row[label], row[label + " interval"] = mean_interval(values)
        if "vs" in per:
            diffs = [b - a for a, b in zip(per["base"], per["vs"])]
            row["difference"], row["difference interval"] = mean_interval(diffs)
        rows.append(row)
    return rows


def summary_text(rows, about, vs):
    head = "%d players x %d days, %d seed%s from %d" % (about["players"], about["days"], about["seeds"],
                                                         "" if about["seeds"] == 1 else "s", about["firstSeed"])
    lines = ["--- simulation ---", head, "base: " + about["base"]]
    if vs:
        lines.append("vs:   " + about["vs"])
    widths = [38, 16, 16, 24] if vs else [38, 16]
    header = ["metric", "base"] + (["vs", "difference (95%)"] if vs else [])
    lines.append("".join(h.ljust(w) for h, w in zip(header, widths)).rstrip())
    for r in rows:
        cells = [r["metric"], fmt(r["base"])]
        if vs:
            cells.append(fmt(r["vs"]))
            ci = r["difference interval"]
            cells.append(fmt(r["difference"]) + ("" if math.isnan(ci) else " +- " + fmt(ci)))
        lines.append("".join(c.ljust(w) for c, w in zip(cells, widths)).rstrip())
    return "\n".join(lines) + "\n"


def series(groups):
    """The figures' data by configuration: means over the seeds, by day and by level."""
    out = collections.OrderedDict()
    for label, runs in groups.items():
        earned = [[sum(r.earned[d].values()) / max(r.active[d], 1) for d in range(r.days)] for r in runs]
        spent = [[sum(r.spent[d].values()) / max(r.active[d], 1) for d in range(r.days)] for r in runs]
        out[label] = {
            "retention": series_band(runs, [r.retention for r in runs])[0],
            "funnel": series_band(runs, [r.funnel for r in runs])[0],
            "coinsEarnedPerActivePlayer": series_band(runs, earned)[0],
            "coinsSpentPerActivePlayer": series_band(runs, spent)[0],
        }
    return out


def series_text(data):
    lines = []
    for label, d in data.items():
        lines.append("%s retention by day: %s" % (label, " ".join("%.2f" % v for v in d["retention"])))
        lines.append("%s funnel by level:  %s" % (label, " ".join("%.2f" % v for v in d["funnel"])))
        lines.append("%s coins a day:      %s" % (label, " ".join("%d/%d" % (e, s) for e, s in zip(
            d["coinsEarnedPerActivePlayer"], d["coinsSpentPerActivePlayer"]))))
    return "\n".join(lines) + "\n"


def html_table(rows, vs):
    cols = ["metric", "base"] + (["vs", "difference"] if vs else [])
    out = ["<table><tr>" + "".join("<th>%s</th>" % c for c in cols) + "</tr>"]
    for r in rows:
        cells = [r["metric"], fmt(r["base"])]
        if vs:
            ci = r["difference interval"]
            cells += [fmt(r["vs"]), fmt(r["difference"]) + ("" if math.isnan(ci) else " &plusmn; " + fmt(ci))]
        out.append("<tr>" + "".join("<td>%s</td>" % c for c in cells) + "</tr>")
    out.append("</table>")
    return "\n".join(out)


def main(out):
    with open(os.path.join(out, "simulation.json"), encoding="utf-8") as f:
        about = json.load(f)
    groups = collections.OrderedDict()
    for run in about["runs"]:
        sessions = read_sessions(os.path.join(out, "runs", run["name"], "sessions.jsonl"))
        groups.setdefault(run["label"], []).append(Run(sessions, about["players"], about["days"]))
    vs = "vs" in groups
    names = {"base": "base: " + os.path.basename(about["base"]), "vs": "vs: " + os.path.basename(about["vs"] or "")}
    rows = summarize(groups, about)
    data = series(groups)
    text = summary_text(rows, about, vs) + series_text(data)
    with open(os.path.join(out, "summary.txt"), "w", encoding="utf-8") as f:
        f.write(text)
    clean = [{k: (None if isinstance(v, float) and math.isnan(v) else v) for k, v in r.items()} for r in rows]
    with open(os.path.join(out, "summary.json"), "w", encoding="utf-8") as f:
        f.write(json.dumps({"about": about, "metrics": clean, "series": data}, indent=1) + "\n")
    with open(os.path.join(out, "plotly.min.js"), "w", encoding="utf-8") as f:
        f.write(plotly.offline.get_plotlyjs())
    parts = []
    for key, fig in build_figures(groups, names):
        parts.append('<section class="plot" id="plot-%s">%s</section>' % (
            key, pio.to_html(fig, include_plotlyjs=False, full_html=False)))
    page = """<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>policecar simulation</title>
<script src="plotly.min.js"></script>
<style>body{font-family:sans-serif;margin:24px;max-width:1200px}
table{border-collapse:collapse}td,th{border:1px solid #ccc;padding:3px 8px;text-align:right}
td:first-child,th:first-child{text-align:left}
.plots{display:grid;grid-template-columns:1fr 1fr;gap:12px}</style></head>
<body><h1>Simulated season</h1><p>%s</p>
%s
<div class="plots">%s</div></body></html>
""" % (text.splitlines()[1] + "; base: " + os.path.basename(about["base"]) +
       ("; vs: " + os.path.basename(about["vs"]) if vs else "") + "; ads: " + about["ads"],
       html_table(rows, vs), "\n".join(parts))
    with open(os.path.join(out, "report.html"), "w", encoding="utf-8") as f:
        f.write(page)


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit("usage: report.py OUT")
    main(sys.argv[1])
